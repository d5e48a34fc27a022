#include "projection/slide_images.h"

#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>

#include "projection/screen_layout.h"

namespace lumora {

LinearImage LinearFromImage(const QImage& image, int width, int height) {
  LinearImage out;
  out.Width = width;
  out.Height = height;
  out.Rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
  if (image.isNull() || width <= 0 || height <= 0) return out;
  const PixelRect fit = FitCentred({0, 0, width, height}, image.width(), image.height());
  QImage scaled = image.size() == QSize(fit.Width, fit.Height)
                      ? image
                      : image.scaled(fit.Width, fit.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  scaled = scaled.convertToFormat(QImage::Format_RGB888);
  const std::uint16_t* decode = SrgbDecodeTable();
  for (int y = 0; y < fit.Height; ++y) {
    const uchar* in = scaled.constScanLine(y);
    std::uint16_t* row = out.Rgb.data() + (static_cast<std::size_t>(fit.Y + y) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(fit.X)) * 3;
    for (int i = 0; i < fit.Width * 3; ++i) row[i] = decode[in[i]];
  }
  return out;
}

bool LoadSlideImage(const std::string& path, int width, int height, LinearImage& out, std::string& reason) {
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(true);
  // Large scans are decoded straight at the size they are shown, where the
  // format can (JPEG decodes at a fraction of its size much faster).
  const QSize full = reader.size();
  if (full.isValid() && full.width() > width && full.height() > height) {
    const PixelRect fit = FitCentred({0, 0, width, height}, full.width(), full.height());
    reader.setScaledSize(QSize(fit.Width, fit.Height));
  }
  const QImage image = reader.read();
  if (image.isNull()) {
    reason = reader.errorString().toStdString();
    return false;
  }
  out = LinearFromImage(image, width, height);
  return true;
}

QImage DrawSlideCard(int projector, int slide, int width, int height) {
  QImage card(width, height, QImage::Format_RGB888);
  card.fill(QColor(38, 44, 56));
  QPainter painter(&card);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const int margin = std::max(1, std::min(width, height) / 20);
  painter.setPen(QPen(QColor(150, 160, 180), std::max(1, margin / 3)));
  painter.drawRect(margin, margin, width - 2 * margin - 1, height - 2 * margin - 1);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setBold(true);
  font.setPixelSize(std::max(6, height * 2 / 5));
  painter.setFont(font);
  painter.setPen(QColor(225, 230, 240));
  const QString text = QString(QChar('A' + projector)) + QString::number(slide);
  painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter, text);
  return card;
}

SlideCache::SlideCache(SlideIndex index, Complaint complain, bool look_ahead, int threads)
    : index_(std::move(index)), complain_(std::move(complain)), look_ahead_(look_ahead) {
  pool_.setMaxThreadCount(std::max(1, threads));
}

SlideCache::~SlideCache() { pool_.waitForDone(); }

LinearImage SlideCache::Make(const Key& key) {
  const auto [p, slide, width, height] = key;
  const std::string file = index_.ImageFile(p, slide);
  if (!file.empty()) {
    LinearImage image;
    std::string reason;
    if (LoadSlideImage(file, width, height, image, reason)) return image;
    std::lock_guard lock(complaint_mutex_);
    if (complained_.insert(file).second && complain_) complain_(file, reason);
  }
  return LinearFromImage(DrawSlideCard(p, slide, width, height), width, height);
}

const LinearImage& SlideCache::Slide(int p, int slide, int width, int height) {
  const Key key{p, slide, width, height};
  std::unique_lock lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    auto entry = std::make_shared<Entry>();
    entries_.emplace(key, entry);
    lock.unlock();
    LinearImage image = Make(key);
    lock.lock();
    entry->image = std::move(image);
    entry->ready = true;
    entry->wanted = true;
    ready_.notify_all();
    return entry->image;
  }
  std::shared_ptr<Entry> entry = it->second;
  entry->wanted = true;
  ready_.wait(lock, [&] { return entry->ready; });
  return entry->image;
}

void SlideCache::Prepare(int p, int slide, int width, int height, bool now) {
  if (!now && !look_ahead_) return;
  const Key key{p, slide, width, height};
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    it->second->wanted = true;
    return;
  }
  auto entry = std::make_shared<Entry>();
  entries_.emplace(key, entry);
  pool_.start([this, key, entry] {
    LinearImage image = Make(key);
    std::lock_guard done(mutex_);
    entry->image = std::move(image);
    entry->ready = true;
    ready_.notify_all();
  });
}

void SlideCache::FrameDone() {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    // One still being prepared stays: its worker holds it and will finish.
    if (it->second->ready && !it->second->wanted) {
      it = entries_.erase(it);
    } else {
      it->second->wanted = false;
      ++it;
    }
  }
}

void SlideCache::WaitPrepared() { pool_.waitForDone(); }

std::size_t SlideCache::HeldCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace lumora
