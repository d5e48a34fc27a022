// The printout's page arithmetic and what it draws where: the geometry for
// narrow and wide windows, 60 rows a page under a header, page numbers
// from 1, the texts in column order.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "printing/cue_list_print.h"

namespace lumora {
namespace {

constexpr std::array<int, GridColumnCount> Base{14, 56, 14, 44, 140, 38, 34, 44, 160, 36, 10};

TEST(PrintGeometry, FromThePageAndTheWindow) {
  struct Case {
    int pageWidth, pageHeight, windowWidth;
    int lineHeight, margin, gridWidth, font;
  };
  const Case cases[] = {
      {4960, 7015, 600, 106, 496, 590, 95},   {4960, 7015, 628, 106, 496, 590, 95},
      {4960, 7015, 629, 106, 496, 591, 95},   {4960, 7015, 800, 106, 496, 762, 95},
      {9921, 14031, 628, 212, 992, 590, 190},
  };
  for (const Case& c : cases) {
    PrintGeometry g = ComputePrintGeometry(c.pageWidth, c.pageHeight, c.windowWidth, Base);
    EXPECT_EQ(g.LineHeight, c.lineHeight) << c.windowWidth;
    EXPECT_EQ(g.PageWidth, c.pageWidth) << c.windowWidth;
    EXPECT_EQ(g.Margin, c.margin) << c.windowWidth;
    EXPECT_EQ(g.GridWidth, c.gridWidth) << c.windowWidth;
    EXPECT_EQ(g.FontHeight, c.font) << c.windowWidth;
  }
}

TEST(PrintGeometry, ColumnsRoundDownOneByOne) {
  // Usable width 4960 - 2 × 496 = 3968 over 590 pixels; each step is
  // rounded down on its own, so the sum falls short of the usable width.
  PrintGeometry g = ComputePrintGeometry(4960, 7015, 628, Base);
  const std::array<int, GridColumnCount> expected{0, 94, 470, 564, 859, 1800, 2055, 2283, 2578, 3654, 3896};
  EXPECT_EQ(g.ColumnX, expected);
}

TEST(PrintHeader, Format) {
  EXPECT_EQ(PrintHeaderText("SHOW.LMR", "23.12.26 16:10:46", 12),
            "KESTRON LUMORA   V3.30 [07-07-98]   File : SHOW.LMR   Date : 23.12.26 16:10:46        - 12 -");
}

TEST(PrintHeader, ALongFileNameIsCutWithAnEllipsisBeforeThePageNumberIsLost) {
  // A unit a character, as a font of one width would measure.
  const auto width = [](const std::string& t) {
    return static_cast<int>(std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  const int full = width(PrintHeaderText("SHOW.LMR", "now", 7));
  struct Case {
    const char* name;
    int width;
    const char* shown;  // the name as the header shows it
  };
  const Case cases[] = {
      {"SHOW.LMR", full, "SHOW.LMR"},
      {"SHOW.LMR", full - 1, "SHOW.L\xE2\x80\xA6"},
      {"SHOW.LMR", full - 6, "S\xE2\x80\xA6"},
      {"\xC3\x9C"
       "BER.LMR",
       full - 6, "\xC3\x9C\xE2\x80\xA6"},  // never half a character
      {"SHOW.LMR", 10, "\xE2\x80\xA6"},    // no room at all: the name goes, the number stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.width));
    const std::string header = FittedHeaderText(c.name, "now", 7, c.width, width);
    EXPECT_EQ(header, PrintHeaderText(c.shown, "now", 7));
    EXPECT_EQ(header.substr(header.size() - 5), "- 7 -");
  }
}

// Keeps every call, so a test sees what went on which page.
struct RecordingCanvas : PrintCanvas {
  struct Text {
    int page, x, y;
    std::string text;
  };
  bool began = false, ended = false;
  int page = 1;
  std::string font;
  int fontHeight = 0;
  std::vector<Text> texts;
  bool BeginDoc() override { return began = true; }
  void NewPage() override { ++page; }
  bool EndDoc() override { return ended = true; }
  int PageWidth() const override { return 4960; }
  int PageHeight() const override { return 7015; }
  int PageNumber() const override { return page; }
  void SetFont(const char* family, int height) override {
    font = family;
    fontHeight = height;
  }
  void TextOut(int x, int y, const std::string& text) override { texts.push_back({page, x, y, text}); }
  // Ten units a byte: enough to tell a header that overruns the page.
  int TextWidth(const std::string& text) override { return 10 * static_cast<int>(text.size()); }
};

PrintJob JobOf(int rows) {
  PrintJob job;
  job.fileName = "A.LMR";
  job.dateTime = "now";
  job.columnWidths = Base;
  job.rowCount = rows;
  job.cellText = [](int r, int c) { return std::to_string(r) + ":" + std::to_string(c); };
  return job;
}

TEST(PrintCueList, PagesOfSixtyRowsEachUnderAHeader) {
  struct Case {
    int rows;  // cues + the entry row
    int pages;
  };
  const Case cases[] = {{1, 1}, {60, 1}, {61, 2}, {121, 3}, {2001, 34}};
  for (const Case& c : cases) {
    RecordingCanvas canvas;
    ASSERT_TRUE(PrintCueList(canvas, JobOf(c.rows)));
    EXPECT_TRUE(canvas.ended);
    EXPECT_EQ(canvas.page, c.pages) << c.rows;
    EXPECT_EQ(canvas.font, "Arial");
    EXPECT_EQ(canvas.fontHeight, 95);
    // The blank at the origin, then per page a header and 11 texts a row.
    ASSERT_EQ(canvas.texts.size(), 1u + c.pages + 11u * c.rows) << c.rows;
    EXPECT_EQ(canvas.texts[0].text, " ");
    EXPECT_EQ(canvas.texts[0].x, 0);
    int headers = 0;
    for (const auto& t : canvas.texts) {
      if (t.text.rfind("KESTRON", 0) != 0) continue;
      ++headers;
      EXPECT_EQ(t.page, headers);
      EXPECT_EQ(t.text, PrintHeaderText("A.LMR", "now", headers));
      EXPECT_EQ(t.x, 94 + 496);
      EXPECT_EQ(t.y, 2 * 106);
    }
    EXPECT_EQ(headers, c.pages);
  }
}

TEST(PrintCueList, RowsGoOnLinesFourToSixtyThreeInColumnOrder) {
  RecordingCanvas canvas;
  ASSERT_TRUE(PrintCueList(canvas, JobOf(61)));
  const PrintGeometry g = ComputePrintGeometry(4960, 7015, 628, Base);
  std::vector<RecordingCanvas::Text> cells;
  for (const auto& t : canvas.texts) {
    if (t.text.find(':') != std::string::npos && t.text.rfind("KESTRON", 0) != 0) cells.push_back(t);
  }
  ASSERT_EQ(cells.size(), 61u * 11u);
  for (int r = 0; r < 61; ++r) {
    for (int c = 0; c < GridColumnCount; ++c) {
      const auto& t = cells[r * 11 + c];
      EXPECT_EQ(t.text, std::to_string(r) + ":" + std::to_string(c));
      EXPECT_EQ(t.x, g.ColumnX[c] + g.Margin);
      EXPECT_EQ(t.y, (r % 60 + 4) * g.LineHeight);
      EXPECT_EQ(t.page, r / 60 + 1);
    }
  }
  // The entry row after 60 cues opens page 2 on its first line.
  EXPECT_EQ(cells[60 * 11].y, 4 * 106);
}

// A canvas whose document cannot start: nothing is drawn.
TEST(PrintCueList, ACanvasThatCannotBeginDrawsNothing) {
  struct Refusing : RecordingCanvas {
    bool BeginDoc() override { return false; }
  } canvas;
  EXPECT_FALSE(PrintCueList(canvas, JobOf(5)));
  EXPECT_TRUE(canvas.texts.empty());
  EXPECT_FALSE(canvas.ended);
}

}  // namespace
}  // namespace lumora
