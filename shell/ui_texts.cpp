/*
 * Holds the main window's captions, hints and menu keys in German, English and Dutch, and builds
 * the message for a lost line. The tables are constant and keyed by control name; callers get them
 * as spans, pick the language themselves and must allow for null texts. DesignedCaption and
 * AltChordTaken answer single questions about this data, and LineLossText draws on the shared
 * message texts instead.
 */
#include "shell/ui_texts.h"

#include <cstring>

namespace lumora {

namespace {

// The first text, the German one, is set in every row; null marks a language without a text of its
// own. Names are compared byte for byte, so spellings such as LscheBlock1 must stay as they are.
// Keep one row per control, since a search stops at the first match.
constexpr ControlText Captions[] = {
    {"MenuDatei", {"  Datei  ", "  File  ", "  Bestand  "}},
    {"MenuBearbeiten", {"  Bearbeiten  ", "  Edit  ", "  Bewerken  "}},
    {"Rueckgaengig1", {"Rückgängig", "Undo", "Ongedaan maken"}},
    {"Wiederholen1", {"Wiederholen", "Redo", "Opnieuw"}},
    {"Ausschneiden1", {"Ausschneiden", "Cut", "Knippen"}},
    {"Kopieren1", {"Kopieren", "Copy", "Kopiëren"}},
    {"Einsetzen1", {"Einsetzen", "Paste", "Plakken"}},
    {"MenuBlock", {"  Blockfunktionen  ", "  Block Functions  ", "  Blokfunkties  "}},
    {"MenuTool", {"  Tools  ", nullptr, nullptr}},
    {"MenuHilfe", {"  Hilfe  ", "  Help  ", "  Hulp  "}},
    {"HilfeInhalt1", {"Inhalt", "Contents", "Inhoud"}},
    {"HilfeInfo1", {"Info...", "About...", "Info..."}},
    {"BtnOption", {"E", "O", "I"}},
    {"Source", {"Clk Source:", nullptr, "Klok-bron:"}},
    {"Laden", {"&Datei öffnen", "Open file", "bestand Openen"}},
    {"NeueDatei2", {"Neue Datei", "New", "Nieuw bestand"}},
    {"NewStandardProjekt1", {"Neues Standard Projekt", "Generate standard slide show", "Maak standaard project"}},
    {"Speichern1", {"Speichern", "Save", "Opslaan"}},
    {"Speichernals1", {"Speichern als...", "Save as...", "opslaan Als"}},
    {"Drucken", {"Drucken...", "Print...", "afDrukken ..."}},
    {"WAVEDateiwhlen2", {"WAVE Datei wählen...", "Select Wave-file...", "Wave file kiezen"}},
    {"Einstellungen1", {"Einstellungen", "Options...", "Instellingen"}},
    {"FormatiereTC1", {"Formatiere TC", "Generate timecode", "Formatteren TC"}},
    {"Memoryfuncs", {"Memory Funktionen", "Memory functions...", "Memory functies"}},
    {"BackupDateiladen1", {"Backup Datei laden...", "Open backup file...", "Reservekopie openen"}},
    {"Exit1", {"Exit", nullptr, nullptr}},
    {"MarkiereBlock1", {"Markiere Block", "Mark block", "Markeer blok"}},
    {"EntferneMarkierungen2", {"Entferne Markierungen", "Remove block-markers", "Verwijder markering"}},
    {"Abrufvorbereiten1", {"Abruf vorbereiten", "Prepare sync", "Synchroniseerbaar maken"}},
    {"LadeBlock1", {"Lade Block", "Load block", "blok Laden"}},
    {"LBStart", {"Lade Block ab Cursor", "Load Block at current time", "blok laden Vanaf Cursor positie"}},
    {"SichereBlock1", {"Sichere Block", "Save block", "blok Opslaan"}},
    {"LscheBlock1", {"Lösche Block", "Delete block", "blok Wissen"}},
    {"VerschiebeBlock1", {"Verschiebe Block", "Shift block", "blok Verschuiven"}},
    {"KopiereBlock2", {"Kopiere Block", "Copy block", "blok Kopiëren"}},
    {"Blockverl1", {"Block verlängern/kürzen", "Change block length", "blok stretchen -nieuwe Lengte"}},
    {"dtomitEndzeitang1", {"dto. mit Endzeitangabe", "dto. (ask for max. time)", "blok stretchen -nieuwe Eindtijd"}},
    {"EntryPreview", {"Preview", nullptr, nullptr}},
    {"EntryProjection", {"Projektion", "Projection", "Projectie"}},
    {"EntryToggler", {"Toggler Workshop", nullptr, nullptr}},
    {"EntryPrisma", {"Prisma", nullptr, nullptr}},
    {"BtnEdit", {"Edit", nullptr, nullptr}},
    {"BtnPlay", {"Play", nullptr, nullptr}},
    {"BtnSync", {"Sync", nullptr, nullptr}},
    {"BtnPrepare", {"P", nullptr, nullptr}},
    {"BtnInsert", {"Z", nullptr, nullptr}},
};

// A control may stand in both tables: BtnOption has the caption "E" and the hint "Einstellungen".
// DesignedCaption does not look here, so a control with only a hint, such as OpenBtn, has no
// designed caption.
constexpr ControlText Hints[] = {
    {"OpenBtn", {"Laden", "Open", "Openen"}},
    {"BtnSave", {"Speichern", "Save", "Opslaan"}},
    {"BtnWaveSelect", {"Wave Datei wählen", "Select Wave File", "Wave file kiezen"}},
    {"BtnOption", {"Einstellungen", "Options", "Instellingen"}},
    {"BtnDruck", {"Drucken", "Print", "Printen "}},
    {"BtnEdit", {"Edit Betriebsart", "Edit Mode", "Edit Mode"}},
    {"BtnPlay", {"Wiedergabe", "Play Mode", "Play Mode"}},
    {"BtnSync", {"Proj. aktiv schalten", "Switch projectors active", "Proj. aktiveren"}},
    {"BtnTimeToLoc", {"cadenz Locator übernehmen", "Get Time from cadenz", "Kopiëer tijd uit cadenz"}},
    {"BtnPrepare", {"Projektoren vorbereiten", "Prepare Projectors", "Projectoren klaarzetten"}},
    {"BtnWnd", {"cadenz Fenster setzen", "Set cadenz window size", "Cadenz venster aanpassen"}},
    {"BtnInsert", {"Neue Zeile bei Locatorposition", "New Line at cadenz Time", "Nieuwe regel met cadenz tijd"}},
    {"ExitBtn", {"Exit Lumora", nullptr, nullptr}},
    {"BtnInfo", {"Info", nullptr, nullptr}},
    {"BtnResetClk", {"Reset Clock", nullptr, nullptr}},
    // The status line's hints exist in German only.
    {"MessageBar", {"Meldungen", nullptr, nullptr}},
    {"FileNameBar", {"Lumora - Datei", nullptr, nullptr}},
    {"WaveNameBar", {"Wave -  Datei", nullptr, nullptr}},
    {"CueanzBar", {"Anzahl Cues", nullptr, nullptr}},
    {"UhrPanel", {"Uhrzeit", nullptr, nullptr}},
};

// Letters the window's Alt chords leave free (Q R S T U V W Z) where the
// caption has one; File, Help and Hilfe have none, nor has Blokfunkties
// once Bestand, Tools and Hulp have taken theirs.
constexpr MenuKey MenuKeys[] = {
    {"MenuDatei", {"T", "F", "S"}}, {"MenuBearbeiten", {"R", "T", "W"}}, {"MenuBlock", {"U", "U", "B"}},
    {"MenuTool", {"S", "S", "T"}},  {"MenuHilfe", {"H", "H", "U"}},
};

}  // namespace

// Within one language the five letters differ (T, R, U, S, H in German; S, W, B, T, U in Dutch),
// and a changed key must keep it so, or two menus would share a chord.
std::span<const MenuKey> MenuBarKeys() { return MenuKeys; }

// strchr also finds the terminating zero of the string it searches, so without the first test '\0'
// would count as taken. The letter is compared as given, without folding its case.
bool AltChordTaken(char letter) { return letter != '\0' && std::strchr(AltChordsTaken, letter) != nullptr; }

// The spans point into constant tables that last as long as the program, so callers may keep them.
std::span<const ControlText> MainFormCaptions() { return Captions; }
std::span<const ControlText> MainFormHints() { return Hints; }

// Gives the German text whatever language is in use: "Laden" yields "&Datei öffnen", with the
// ampersand still in it. An unknown name yields null; control itself must not be null, as strcmp
// reads it.
const char* DesignedCaption(const char* control) {
  for (const ControlText& c : Captions) {
    if (std::strcmp(c.control, control) == 0) return c.text.de;
  }
  return nullptr;
}

std::string LineLossText(UiLanguage language, const std::string& device, const std::string& reason) {
  // An empty reason is replaced by the standard sentence in the user's language, so that the
  // message never ends in a bare colon. With device "COM1" and reason "closed", the inserted part
  // reads "COM1: closed".
  const std::string why = reason.empty() ? std::string(Pick(language, msg::LineTakesNoBytes)) : reason;
  return FormatText(Pick(language, msg::LineLost), device + ": " + why);
}

}  // namespace lumora
