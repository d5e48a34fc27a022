// Every caption, hint and message of the main window in the three
// languages. The window is built with the German texts; the captions and
// hints of the other two languages are applied once at start, messages are
// chosen each time they are shown.
#pragma once

#include <span>
#include <string>

#include "base/ui_language.h"

namespace lumora {

// A text of one control, found by the control's name.
struct ControlText {
  const char* control;
  LanguageText text;
};

std::span<const ControlText> MainFormCaptions();
std::span<const ControlText> MainFormHints();
// The German (as designed) caption of a control; nullptr when not listed.
const char* DesignedCaption(const char* control);

// The underlined letter of each label of the menu bar, by language, as a
// one-letter text. Alt+letter opens the menu where the window gives that
// chord no other meaning; everywhere, Alt pressed and let go alone, then
// the letter, opens it.
struct MenuKey {
  const char* control;
  LanguageText letter;
};
std::span<const MenuKey> MenuBarKeys();
// The Alt chords the window already gives a meaning: the preview of
// projectors A to O, Play, Exit, Sync, and the recent shows 1 to 4.
inline constexpr const char* AltChordsTaken = "ABCDEFGHIJKLMNOPXY1234";
bool AltChordTaken(char letter);

namespace msg {
inline constexpr LanguageText TogglerMissing{"Toggler Workshop nicht verfügbar !", "Toggler Workshop not available !",
                                             "Toggler Workshop niet beschikbaar"};
inline constexpr LanguageText PrismaMissing{"Prisma Utility nicht verfügbar !", "Prisma Utility not available !",
                                            "Prisma Utility niet beschikbaar"};
// Offered when a show is opened beside which unsaved changes were kept
// because the program was ended from outside.
inline constexpr LanguageText RecoveryOffer{
    "Zu %s gibt es ungesicherte Änderungen vom %s.\rSollen sie geladen werden ?",
    "There are unsaved changes of %s from %s.\rLoad them ?",
    "Er zijn niet opgeslagen wijzigingen van %s van %s.\rWilt u ze laden ?"};
inline constexpr LanguageText HelpMissing{"Das Handbuch wurde nicht gefunden.", "The manual was not found.",
                                          "De handleiding is niet gevonden."};
// The options dialog's Save could not write the settings file; %s is the
// system's reason. The values stay applied for this run.
inline constexpr LanguageText ConfigWriteFailed{"Die Einstellungen konnten nicht gesichert werden:\r%s",
                                                "The settings could not be saved:\r%s",
                                                "De instellingen konden niet worden opgeslagen:\r%s"};
// The line to the show controller went away; %s is the device and the
// system's reason (LineLossText).
inline constexpr LanguageText LineLost{"Verbindung zum Steuergerät verloren: %s",
                                       "Line to the show controller lost: %s",
                                       "Verbinding met de besturing verloren: %s"};
// The reason when the line only stopped taking bytes.
inline constexpr LanguageText LineTakesNoBytes{"nimmt keine Bytes an", "takes no bytes", "neemt geen bytes aan"};
inline constexpr LanguageText LineLostKept{
    "Die Show bleibt erhalten. Sobald das Gerät wieder da ist, wird neues Verbinden angeboten.",
    "The show is kept. Once the device is back, you are offered to reconnect.",
    "De show blijft behouden. Zodra het apparaat terug is, wordt opnieuw verbinden aangeboden."};
// %s: the device.
inline constexpr LanguageText LineBack{"%s ist wieder da.\rNeu verbinden ?", "%s is back.\rReconnect ?",
                                       "%s is er weer.\rOpnieuw verbinden ?"};
inline constexpr LanguageText LineReconnected{"Wieder verbunden mit %s: Sync und Play setzen die Show fort.",
                                              "Reconnected to %s: Sync and Play go on with the show.",
                                              "Opnieuw verbonden met %s: Sync en Play zetten de show voort."};
// A show picked from the recent shows that is no longer there; %s: its path.
inline constexpr LanguageText RecentShowGone{
    "Die Show %s gibt es nicht mehr.\rSie wird aus der Liste der letzten Shows genommen.",
    "The show %s is no longer there.\rIt is taken off the list of recent shows.",
    "De show %s bestaat niet meer.\rHij wordt uit de lijst van recente shows gehaald."};
// The list of recent shows could not be written to lumora.ini; %s: why.
inline constexpr LanguageText RecentNotKept{"Liste der letzten Shows nicht gesichert: %s",
                                            "List of recent shows not kept: %s",
                                            "Lijst van recente shows niet bewaard: %s"};
}  // namespace msg

// "Line to the show controller lost: DEVICE: REASON" in the language; an
// empty reason says that the line takes no bytes.
std::string LineLossText(UiLanguage language, const std::string& device, const std::string& reason);

// Dialog titles and filters of the File commands.
namespace dlg {
inline constexpr LanguageText OpenTitle{"LUMORA Datei laden", "Load LUMORA File", "LUMORA Bestand openen"};
inline constexpr LanguageText OpenBackupTitle{"LUMORA Sicherheits-Datei laden", "Load LUMORA Backup-File",
                                              "LUMORA Reservekopie openen"};
inline constexpr LanguageText SaveAsTitle{"Datei sichern", "Save File", "opslaan Als"};
inline constexpr LanguageText SaveBlockTitle{"Block sichern", "Save block", "blok opslaan"};
inline constexpr LanguageText OpenFilter{"Lumora Dateien(*.LMR)|*.LMR", "Lumora Files(*.LMR)|*.LMR",
                                         "LUMORA Bestand(*.LMR)|*.LMR"};
inline constexpr const char* BackupFilter = "Backup Files(*.BAK)|*.BAK";
inline constexpr const char* SaveFilter = "Lumora Dateien(*.LMR)|*.LMR";
}  // namespace dlg

}  // namespace lumora
