// The captions and messages of the block operations and the standard show
// generator, in German, English and Dutch.
#pragma once

#include "base/ui_language.h"

namespace lumora {

namespace blocktext {
// The three strings go by position: German, English, Dutch. Swapping two of them still compiles
// and shows the wrong language.
inline constexpr LanguageText CancelButton{"Abbrechen", "Cancel", "Annuleer"};

inline constexpr LanguageText MarkCaption{"Markiere Block", "Mark Block", "Markeer blok"};
inline constexpr LanguageText MarkFrom{"von", "from", "van"};
inline constexpr LanguageText MarkTo{"bis", "to", "tot"};

inline constexpr LanguageText LoadTitle{"Block laden", "Load Block", "blok Laden"};
// A caption and its file pattern are joined by the bar. Only the caption is translated; the bar
// and *.LMR stay the same in each language.
inline constexpr LanguageText LoadFilter{"Lumora Dateien(*.LMR)|*.LMR", "Lumora Files(*.LMR)|*.LMR",
                                         "Lumora bestanden(*.LMR)|*.LMR"};

// The ö lies outside ASCII, so the bytes of this narrow literal depend on the encoding in which
// the file is saved and compiled.
inline constexpr LanguageText DeleteQuestion{"Block löschen ?", "Delete block ?", "blok Wissen ?"};

// The shift dialog's texts as it is made; English leaves the label empty.
inline constexpr LanguageText ShiftCreatedCaption{"Verschiebung", "Shift", "Verschuiving"};
inline constexpr LanguageText ShiftLabel{"um", "", "met"};
inline constexpr LanguageText ShiftCaption{"Verschiebung", "Shift", "Verschuiving"};
inline constexpr LanguageText CopyCaption{"Kopie verschieben", "Shift Copy", "Kopie verschuiven"};
// Fits an all-or-nothing operation: ShiftBlock leaves the marked cues where they were when one
// time would leave 0..MaxShowTime.
inline constexpr LanguageText ShiftRefused{"Verschieben nicht möglich", "Shifting not possible",
                                           "Verschuiven niet mogelijk"};
inline constexpr LanguageText CopyRefused{"Kopieren nicht möglich", "Copying not possible", "Kopiëren niet mogelijk"};

inline constexpr LanguageText StretchCaption{"Block Länge ändern", "Change Block Length", "blok stretchen"};
// The minimum of two is written into each string, so it has to change together with
// StretchSpan::enough. A single marked cue has first equal to last and so a length of 0, which
// leaves nothing to scale.
inline constexpr LanguageText BlockTooSmall{"Block muß mindestens 2 Zeilen lang sein!", "Block too small (< 2 Lines) !",
                                            "Blok moet minstens 2 regels groot zijn!"};
}  // namespace blocktext

namespace standardtext {
inline constexpr LanguageText Caption{"Standard Projekt erzeugen", "Generate standard slide show",
                                      "Maak standaard project"};
inline constexpr LanguageText StartLabel{"Start bei", "Start at", "Begin op"};
inline constexpr LanguageText WaitLabel{"Standzeit", "Wait Time", "Wachttijd"};
inline constexpr LanguageText RateLabel{"Überblendzeit", "Fade Rate", "Overvloeitijd"};
inline constexpr LanguageText CountLabel{"Anzahl Dias", "Slide Count", "Aantal dia's"};
inline constexpr LanguageText ProjectorLabel{"Projektoren", "Projectors", "Projectoren"};
inline constexpr const char* StartButton = "Start";  // every language
}  // namespace standardtext

}  // namespace lumora
