// Writes the demo show's slides: a folder per projector A-D with slots 1-15
// as PNG images, drawn here so that the repository holds no binary images.
// Each slide is a simple picture of its own (a sky, a sun, hills in the
// projector's colours) with its letter and slot in a corner, easy to tell
// from the cards drawn for missing slides.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace {

constexpr int Width = 600, Height = 400;  // 3:2, as the film
constexpr int Projectors = 4, Slots = 15;

QImage DrawSlide(int projector, int slot) {
  QImage img(Width, Height, QImage::Format_RGB888);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const int hue = (projector * 90 + slot * 23) % 360;
  QLinearGradient sky(0, 0, 0, Height);
  sky.setColorAt(0, QColor::fromHsv(hue, 140, 250));
  sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 60, 255));
  p.fillRect(img.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromHsv((hue + 180) % 360, 200, 255));
  const int sun_x = 80 + (slot * 37) % (Width - 160);
  p.drawEllipse(QPoint(sun_x, 110), 50, 50);
  for (int layer = 0; layer < 3; ++layer) {
    QPainterPath hills;
    hills.moveTo(0, Height);
    for (int x = 0; x <= Width; x += 20) {
      const double y = Height * (0.55 + 0.12 * layer) +
                       30 * std::sin((x + slot * 50 + layer * 90) / (70.0 + 20 * layer) + projector);
      hills.lineTo(x, y);
    }
    hills.lineTo(Width, Height);
    hills.closeSubpath();
    p.setBrush(QColor::fromHsv((hue + 100 + layer * 15) % 360, 150 + layer * 30, 170 - layer * 45));
    p.drawPath(hills);
  }
  QFont font(QStringLiteral("Liberation Sans"));
  font.setBold(true);
  font.setPixelSize(44);
  p.setFont(font);
  p.setPen(QColor(255, 255, 255));
  p.drawText(QRect(20, 16, 200, 60), Qt::AlignLeft | Qt::AlignTop,
             QString(QChar('A' + projector)) + QString::number(slot));
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_slides DIR\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString root = QString::fromLocal8Bit(argv[1]);
  for (int projector = 0; projector < Projectors; ++projector) {
    const QString dir = root + "/" + QChar('A' + projector);
    if (!QDir().mkpath(dir)) {
      std::fprintf(stderr, "make_demo_slides: cannot make %s\n", qPrintable(dir));
      return 1;
    }
    for (int slot = 1; slot <= Slots; ++slot) {
      const QString file = dir + "/" + QString::number(slot) + ".png";
      if (!DrawSlide(projector, slot).save(file)) {
        std::fprintf(stderr, "make_demo_slides: cannot write %s\n", qPrintable(file));
        return 1;
      }
    }
  }
  return 0;
}
