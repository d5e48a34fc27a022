/*
 * Provides message boxes and file dialogs through Qt for program code that works with plain UTF-8
 * strings and its own enums. Each request is translated into a modal Qt dialog, and the result
 * back into an answer or a path, with an empty path standing for a cancelled dialog. File filters
 * in the "description|patterns" form are rewritten into Qt's name filters on the way. Qt's own
 * texts come from a separately loaded translation.
 */
#include "platform/qt_ui_services.h"

#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace lumora {

MsgAnswer QtMessageBoxService::ShowMessage(MsgKind kind, MsgButtons buttons, const std::string& text) {
  QMessageBox box(parent_);
  box.setWindowTitle(title_);
  QString body = QString::fromUtf8(text.c_str());
  // Turns carriage returns in the program's texts into line breaks that Qt shows.
  body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  box.setText(body);
  switch (kind) {
    case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
    case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
  }
  auto label = [this](const char* de, const char* en, const char* nl) {
    return QString::fromUtf8(PickText(lang_, de, en, nl));
  };
  switch (buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      // The escape button is what Esc or closing the window stands for: No here, Cancel when there
      // are three buttons.
      box.setEscapeButton(QMessageBox::No);
      break;
    case MsgButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
  }
  // button() gives null for a button that is not in the box, so the labels can be set only after
  // the standard buttons, and those not shown are skipped. Ok keeps the text Qt gives it.
  if (auto* b = box.button(QMessageBox::Yes)) b->setText(label("&Ja", "&Yes", "&Ja"));
  if (auto* b = box.button(QMessageBox::No)) b->setText(label("&Nein", "&No", "&Nee"));
  if (auto* b = box.button(QMessageBox::Cancel)) b->setText(label("Abbrechen", "Cancel", "Annuleren"));
  int r = box.exec();
  switch (r) {
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Ok: return MsgAnswer::Ok;
    // A result other than the three above becomes the mildest answer the caller's button set
    // allows, so a caller asking YesNo never has to handle Cancel.
    default:
      if (buttons == MsgButtons::YesNo) return MsgAnswer::No;
      return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
  }
}

bool LoadQtTranslations(QTranslator& translator, UiLanguage lang) {
  const char* name = lang == UiLanguage::German ? "qtbase_de" : lang == UiLanguage::Dutch ? "qtbase_nl" : nullptr;
  // Other languages need no file, as Qt's built-in texts are English; false then means nothing was
  // loaded, not that something failed. Installing the translator is left to the caller.
  if (name == nullptr) return false;
  return translator.load(QString::fromLatin1(name), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

// Takes pairs of description and patterns split by '|'. For example "Shows (*.shw)|*.shw;*.bak"
// becomes "Shows (*.SHW *.shw *.BAK *.bak)". A last description without patterns is dropped.
QStringList QtNameFilters(const std::string& filter) {
  QStringList parts = QString::fromUtf8(filter.c_str()).split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i];
    int paren = desc.indexOf(QLatin1Char('('));
    // The bracketed part is cut because the patterns are appended in brackets below. A description
    // that starts with '(' is kept whole, as cutting it would leave nothing.
    if (paren > 0) desc = desc.left(paren).trimmed();
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      patterns << p.toUpper();
      // File names may be case-sensitive, so both spellings are listed; a pattern without letters,
      // such as "*.*", is added once.
      if (p.toLower() != p.toUpper()) patterns << p.toLower();
    }
    out << QStringLiteral("%1 (%2)").arg(desc, patterns.join(QLatin1Char(' ')));
  }
  return out;
}

std::string QtFileDialogService::Run(const FileDialogRequest& request, bool save) {
  QFileDialog dlg(parent_, QString::fromUtf8(request.title.c_str()));
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dlg.setOption(QFileDialog::DontConfirmOverwrite, true);  // the program asks itself
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setNameFilters(QtNameFilters(request.filter));
  // Qt adds this suffix to a typed name that has none: "tour" with "shw" gives "tour.shw".
  if (!request.defaultExtension.empty()) dlg.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
  // The folder comes before the file name, so that a name without a path is taken within it.
  if (!request.folder.empty()) dlg.setDirectory(QString::fromStdString(request.folder));
  if (!request.fileName.empty()) dlg.selectFile(QString::fromStdString(request.fileName));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().first().toStdString();
}

std::string QtFileDialogService::OpenFile(const FileDialogRequest& request) { return Run(request, false); }
std::string QtFileDialogService::SaveFile(const FileDialogRequest& request) { return Run(request, true); }

}  // namespace lumora
