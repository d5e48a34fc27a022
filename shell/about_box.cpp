/*
 * Builds a fixed-size dialog with two sunken panels, the program name and version above and the
 * last hardware text below, and an OK button under them. The constructor creates the version and
 * hardware labels without text; FormShow fills both, and ShowWith calls it before it enters the
 * modal loop. All widgets have Qt parents, so they go when the dialog goes and the two label
 * pointers own nothing.
 */
#include "shell/about_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lumora {

TAboutBox::TAboutBox(UiLanguage lang, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("Info"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

  auto* top = new QFrame(this);
  top->setObjectName(QStringLiteral("Panel1"));
  top->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* icon = new QLabel(top);
  icon->setObjectName(QStringLiteral("ProgramIcon"));
  icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  auto* product = new QLabel(QStringLiteral("LUMORA for Windows"), top);
  product->setObjectName(QStringLiteral("ProductName"));
  QFont f(QStringLiteral("Liberation Sans"));
  // A size in pixels rather than points keeps the line the same height whatever the screen's DPI.
  f.setPixelSize(16);
  f.setBold(true);
  product->setFont(f);
  version_ = new QLabel(top);
  version_->setObjectName(QStringLiteral("Version"));
  auto* topRow = new QHBoxLayout(top);
  topRow->addWidget(icon);
  auto* names = new QVBoxLayout;
  names->addWidget(product);
  names->addWidget(version_);
  // The stretch of 1 gives spare width to the names, so the icon stays at the left edge.
  topRow->addLayout(names, 1);

  auto* bottom = new QFrame(this);
  bottom->setObjectName(QStringLiteral("Panel2"));
  bottom->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Only Dutch has its own title; every other language, German included, gets the English one.
  auto* title = new QLabel(
      lang == UiLanguage::Dutch ? QStringLiteral("Laatst gedetecteerd:") : QStringLiteral("Last Hardware detected :"),
      bottom);
  title->setObjectName(QStringLiteral("LblHardTitle"));
  hardware_ = new QLabel(bottom);
  hardware_->setObjectName(QStringLiteral("LblHardInfo"));
  auto* bottomCol = new QVBoxLayout(bottom);
  bottomCol->addWidget(title);
  bottomCol->addWidget(hardware_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* col = new QVBoxLayout(this);
  col->addWidget(top);
  col->addWidget(bottom);
  col->addWidget(buttons, 0, Qt::AlignHCenter);
}

// Replaces both texts on each call, so one box can be shown again with newer hardware. The string
// is read as UTF-8.
void TAboutBox::FormShow(const std::string& lastHardwareText) {
  version_->setText(QStringLiteral("Version 3.30 [07-07-98]"));
  hardware_->setText(QString::fromStdString(lastHardwareText));
}

// Blocks until the box is closed. The result of exec is dropped, as there is nothing to choose.
void TAboutBox::ShowWith(const std::string& lastHardwareText) {
  FormShow(lastHardwareText);
  exec();
}

}  // namespace lumora
