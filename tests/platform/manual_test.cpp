// The manual in the user's language: the viewer picks the translation's
// folder, falls back to the English page where a translation lacks one, and
// the translations shipped link only to pages and pictures that exist.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>

#include "platform/help_viewer.h"

namespace lumora {
namespace {

// Kept to the end, as the other window tests keep theirs: a QApplication
// destroyed at exit leaves Qt's font cache behind unreachable, which the
// leak check would take for a leak of the test.
QApplication& App() {
  static int argc = 1;
  static char name[] = "manual_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

void WritePage(const QString& path, const QString& title, const QString& body = {}) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>").arg(title, body).toUtf8());
}

TEST(ManualSearchFolders, TheTranslationComesFirstOnlyWhenItHasAContentsPage) {
  QTemporaryDir dir;
  const QString root = dir.path();
  WritePage(root + "/index.html", "en");
  WritePage(root + "/de/index.html", "de");
  QDir().mkpath(root + "/nl");  // a folder without pages is no translation
  const struct {
    UiLanguage language;
    QStringList folders;
  } cases[] = {
      {UiLanguage::German, {root + "/de", root}},
      {UiLanguage::Dutch, {root}},
      {UiLanguage::English, {root}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ManualSearchFolders(root, c.language), c.folders) << static_cast<char>(c.language);
  }
  EXPECT_TRUE(ManualSearchFolders(QString(), UiLanguage::German).isEmpty());
}

TEST(HelpViewer, TheShippedManualOpensInEachLanguage) {
  App();
  const struct {
    UiLanguage language;
    const char* title;
  } cases[] = {
      {UiLanguage::German, "Lumora Handbuch"},
      {UiLanguage::English, "Lumora manual"},
      {UiLanguage::Dutch, "Lumora handleiding"},
  };
  for (const auto& c : cases) {
    HelpViewer viewer(QStringLiteral(MANUAL_SOURCE), c.language);
    ASSERT_TRUE(viewer.ShowContents());
    EXPECT_EQ(viewer.Browser()->documentTitle(), QLatin1String(c.title)) << static_cast<char>(c.language);
    viewer.close();
  }
}

TEST(HelpViewer, APageTheTranslationLacksIsShownInEnglishAndTheWayBackIsTranslated) {
  App();
  QTemporaryDir dir;
  const QString root = dir.path();
  WritePage(root + "/index.html", "Contents", "<a href=\"new.html\">new</a>");
  WritePage(root + "/new.html", "New page", "<a href=\"index.html\">back</a>");
  WritePage(root + "/nl/index.html", "Inhoud", "<a href=\"new.html\">nieuw</a>");
  HelpViewer viewer(root, UiLanguage::Dutch);
  ASSERT_TRUE(viewer.ShowContents());
  EXPECT_EQ(viewer.Browser()->documentTitle(), QStringLiteral("Inhoud"));
  // What following the link does: the browser is given the relative name.
  viewer.Browser()->setSource(QUrl(QStringLiteral("new.html")));
  EXPECT_EQ(viewer.Browser()->documentTitle(), QStringLiteral("New page"));
  viewer.Browser()->setSource(QUrl(QStringLiteral("index.html")));
  EXPECT_EQ(viewer.Browser()->documentTitle(), QStringLiteral("Inhoud"));
  viewer.close();
}

TEST(ShippedManual, EveryLinkAndPictureOfATranslationIsFound) {
  const QString root = QStringLiteral(MANUAL_SOURCE);
  const QRegularExpression ref(QStringLiteral("(?:href|src)=\"([^\"#:]+)[^\"]*\""));
  int pages = 0;
  for (const char* sub : {"de", "nl"}) {
    const QString lang = QLatin1String(sub);
    const QString folder = root + '/' + lang;
    const QStringList search{folder, root};
    ASSERT_TRUE(QFileInfo::exists(folder + "/index.html")) << lang.toStdString();
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files)) {
      ++pages;
      QFile f(folder + '/' + name);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QString text = QString::fromUtf8(f.readAll());
      EXPECT_TRUE(text.contains(QStringLiteral("<html lang=\"%1\"").arg(lang))) << (lang + '/' + name).toStdString();
      for (auto it = ref.globalMatch(text); it.hasNext();) {
        const QString target = it.next().captured(1);
        bool found = false;
        for (const QString& s : search) found = found || QFileInfo::exists(s + '/' + target);
        EXPECT_TRUE(found) << (lang + '/' + name).toStdString() << " refers to " << target.toStdString();
      }
    }
  }
  EXPECT_GE(pages, 2);
}

}  // namespace
}  // namespace lumora
