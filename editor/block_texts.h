// The captions and messages of the block operations and the standard show
// generator, in German, English and Dutch.
#pragma once

#include "base/ui_language.h"

namespace lumora {

struct EditorText {
  const char* de;
  const char* en;
  const char* nl;
};

inline const char* Pick(UiLanguage lang, const EditorText& t) { return PickText(lang, t.de, t.en, t.nl); }

namespace blocktext {
inline constexpr EditorText CancelButton{"Abbrechen", "Cancel", "Annuleer"};

inline constexpr EditorText MarkCaption{"Markiere Block", "Mark Block", "Markeer blok"};
inline constexpr EditorText MarkFrom{"von", "from", "van"};
inline constexpr EditorText MarkTo{"bis", "to", "tot"};

inline constexpr EditorText LoadTitle{"Block laden", "Load Block", "blok Laden"};
inline constexpr EditorText LoadFilter{"Lumora Dateien(*.LMR)|*.LMR", "Lumora Files(*.LMR)|*.LMR",
                                       "Lumora bestanden(*.LMR)|*.LMR"};

inline constexpr EditorText DeleteQuestion{"Block löschen ?", "Delete block ?", "blok Wissen ?"};

// The shift dialog's texts as it is made; English leaves the label empty.
inline constexpr EditorText ShiftCreatedCaption{"Verschiebung", "Shift", "Verschuiving"};
inline constexpr EditorText ShiftLabel{"um", "", "met"};
inline constexpr EditorText ShiftCaption{"Verschiebung", "Shift", "Verschuiving"};
inline constexpr EditorText CopyCaption{"Kopie verschieben", "Shift Copy", "Kopie verschuiven"};
inline constexpr EditorText ShiftRefused{"Verschieben nicht möglich", "Shifting not possible",
                                         "Verschuiven niet mogelijk"};
inline constexpr EditorText CopyRefused{"Kopieren nicht möglich", "Copying not possible", "Kopiëren niet mogelijk"};

inline constexpr EditorText StretchCaption{"Block Länge ändern", "Change Block Length", "blok stretchen"};
inline constexpr EditorText BlockTooSmall{"Block muß mindestens 2 Zeilen lang sein!", "Block too small (< 2 Lines) !",
                                          "Blok moet minstens 2 regels groot zijn!"};
}  // namespace blocktext

namespace standardtext {
inline constexpr EditorText Caption{"Standard Projekt erzeugen", "Generate standard slide show",
                                    "Maak standaard project"};
inline constexpr EditorText StartLabel{"Start bei", "Start at", "Begin op"};
inline constexpr EditorText WaitLabel{"Standzeit", "Wait Time", "Wachttijd"};
inline constexpr EditorText RateLabel{"Überblendzeit", "Fade Rate", "Overvloeitijd"};
inline constexpr EditorText CountLabel{"Anzahl Dias", "Slide Count", "Aantal dia's"};
inline constexpr EditorText ProjectorLabel{"Projektoren", "Projectors", "Projectoren"};
inline constexpr const char* StartButton = "Start";  // every language
}  // namespace standardtext

}  // namespace lumora
