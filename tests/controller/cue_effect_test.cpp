// The one rule of what a cue does to the projector state, on the five
// paths that apply it. Most cues do the same everywhere; the table pins the
// places where a path differs, so that a change to one path's rule shows.
#include "controller/cue_effect.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/controller/cue_builder.h"

namespace lumora {
namespace {

using test::Cue;
using test::MakeMirror;

constexpr std::array<CuePath, 5> Paths = {CuePath::Controller, CuePath::Resync, CuePath::Software, CuePath::Model,
                                          CuePath::ModelReplay};
constexpr const char* PathNames[] = {"Controller", "Resync", "Software", "Model", "ModelReplay"};

// One mask after the cue, per path in the order of Paths.
struct PathCase {
  const char* what;
  CueRecord cue;
  ProjectorState before;
  std::uint16_t ProjectorState::*mask;
  std::array<std::uint16_t, 5> after;
};

TEST(CueEffect, ThePathsDifferOnlyWhereTheRuleSaysSo) {
  const PathCase cases[] = {
      {"REL keeps to the relay letters only live on the hardware",
       Cue(CueType::Rel, 0x00FF),
       {},
       &ProjectorState::RelayMask,
       {0x0077, 0x00FF, 0x00FF, 0x00FF, 0x00FF}},
      {"HOME clears the target's relays except on the display",
       Cue(CueType::Home, 0x0001),
       MakeMirror<ProjectorState>(0, 0, 0, 0x0003, 0x0001),
       &ProjectorState::RelayMask,
       {0x0002, 0x0002, 0x0002, 0x0003, 0x0003}},
      {"HOME live on the hardware sends M only when a relay of the target is on",
       Cue(CueType::Home, 0x0008),
       MakeMirror<ProjectorState>(0, 0, 0, 0x0009),
       &ProjectorState::RelayMask,
       {0x0009, 0x0001, 0x0001, 0x0009, 0x0009}},
      {"HOME ends standby only on the software path",
       Cue(CueType::Home, 0x0001),
       MakeMirror<ProjectorState>(0, 0, 0, 0, 0x0003),
       &ProjectorState::EstbMask,
       {0x0003, 0x0003, 0x0002, 0x0003, 0x0003}},
      {"NEXT ends standby only live",
       Cue(CueType::Next, 0x0001, 1),
       MakeMirror<ProjectorState>(0, 0, 0, 0, 0x0001),
       &ProjectorState::EstbMask,
       {0x0000, 0x0001, 0x0001, 0x0000, 0x0001}},
      {"TRAY ends standby except on the software path",
       Cue(CueType::Tray, 0x0001, 7),
       MakeMirror<ProjectorState>(0, 0, 0, 0, 0x0001),
       &ProjectorState::EstbMask,
       {0x0000, 0x0000, 0x0001, 0x0000, 0x0000}},
      {"ALTN ends standby except on the software path",
       Cue(CueType::Altn, 0x0001),
       MakeMirror<ProjectorState>(0, 0, 0, 0, 0x0001),
       &ProjectorState::EstbMask,
       {0x0000, 0x0000, 0x0001, 0x0000, 0x0000}},
      {"FADE STP lights lamps only on the software path",
       Cue(CueType::Fade, 0x0002, 4, 0),
       MakeMirror<ProjectorState>(0x0001),
       &ProjectorState::LampMask,
       {0x0001, 0x0001, 0x0003, 0x0001, 0x0001}},
      {"FADE to a level lights lamps everywhere",
       Cue(CueType::Fade, 0x0002, 4, 5),
       MakeMirror<ProjectorState>(0x0001),
       &ProjectorState::LampMask,
       {0x0003, 0x0003, 0x0003, 0x0003, 0x0003}},
      {"HOME stops the target's pulsing everywhere",
       Cue(CueType::Home, 0x0001),
       MakeMirror<ProjectorState>(0, 0, 0x0003),
       &ProjectorState::PulseMask,
       {0x0002, 0x0002, 0x0002, 0x0002, 0x0002}},
  };
  for (const PathCase& c : cases) {
    for (std::size_t i = 0; i < Paths.size(); ++i) {
      SCOPED_TRACE(std::string(c.what) + " / " + PathNames[i]);
      ProjectorState s = c.before;
      ApplyCueEffect(s, c.cue, Paths[i]);
      EXPECT_EQ(s.*c.mask, c.after[i]);
    }
  }
}

// The slide changes are the same on every path.
TEST(CueEffect, SlidesMoveAlikeOnEveryPath) {
  struct Case {
    CueRecord cue;
    std::uint16_t lamps;
    std::uint8_t slideA, slideB;  // after, from A = 5 and B = 5
  } cases[] = {
      {Cue(CueType::Diss, 0x0003, 2), 0x0001, 6, 5},  // only the lit one moves on
      {Cue(CueType::Tray, 0x0002, 12), 0, 5, 12},
      {Cue(CueType::Back, 0x0001, 7), 0, 79, 5},  // the ring wraps below 0
      {Cue(CueType::Next, 0x0003, 80), 0, 4, 4},  // and above 80
      {Cue(CueType::Home, 0x0002), 0, 5, 0},
      {Cue(CueType::Zoom, 0x0001, 99), 0, 99, 5},  // a value, not a slide, is kept as it is
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < Paths.size(); ++i) {
      SCOPED_TRACE(std::to_string(c.cue.Type) + " / " + PathNames[i]);
      ProjectorState s = MakeMirror<ProjectorState>(c.lamps, 0, 0, 0, 0, {{0, 5}, {1, 5}});
      ApplyCueEffect(s, c.cue, Paths[i]);
      EXPECT_EQ(s.SlideNumber[0], c.slideA);
      EXPECT_EQ(s.SlideNumber[1], c.slideB);
    }
  }
}

// The display model says itself which lamps count as lit for a DISS.
TEST(CueEffect, DissMovesOnTheSlidesOfTheLampsGivenAsLit) {
  ProjectorState s = MakeMirror<ProjectorState>(0x0001, 0, 0, 0, 0, {{0, 5}, {1, 5}});
  ApplyCueEffect(s, Cue(CueType::Diss, 0x0003), CuePath::Model, 0x0002);
  EXPECT_EQ(s.SlideNumber[0], 5);
  EXPECT_EQ(s.SlideNumber[1], 6);
  EXPECT_EQ(s.LampMask, 0x0002);
}

TEST(CueEffect, BlankCtrlAndUnknownTypesChangeNothing) {
  const ProjectorState start = MakeMirror<ProjectorState>(0x1234, 0x0F0F, 0x00FF, 0x0777, 0x8001, {{3, 40}});
  CueRecord unknown = Cue(CueType::Altn, 0xFFFF);
  unknown.Type = 16;
  for (const CueRecord& cue : {Cue(CueType::Blank, 0xFFFF), Cue(CueType::Ctrl, 0x0003, 1, 2), unknown}) {
    for (CuePath path : Paths) {
      ProjectorState s = start;
      ApplyCueEffect(s, cue, path);
      EXPECT_EQ(s, start);
    }
  }
}

}  // namespace
}  // namespace lumora
