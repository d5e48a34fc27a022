/*
 * Turns image files, or drawn cards in their place, into linear-light pixels of an exact size and
 * keeps them for the frames that need them. SlideCache::Make does the work for one slide, through
 * LoadSlideImage or DrawSlideCard, and both end in LinearFromImage. Prepare runs Make on the pool,
 * while Slide runs it in the caller's thread or waits for whoever has begun. The entries are
 * shared under one mutex, which is not held while an image is made. FrameDone, called after each
 * picture, drops what was not asked for since the last call.
 */
#include "projection/slide_images.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPolygonF>
#include <QString>

#include "projection/screen_layout.h"

namespace lumora {

LinearImage LinearFromImage(const QImage& image, int width, int height) {
  LinearImage out;
  out.Width = width;
  out.Height = height;
  // Zero is black, so the borders around the image need no drawing, and a null image gives a black
  // slide.
  out.Rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
  if (image.isNull() || width <= 0 || height <= 0) return out;
  const PixelRect fit = FitCentred({0, 0, width, height}, image.width(), image.height());
  QImage scaled = image.size() == QSize(fit.Width, fit.Height)
                      ? image
                      : image.scaled(fit.Width, fit.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Three bytes a pixel in the order of the output, so each row is decoded as one run of bytes.
  // Rows are fetched singly because QImage may pad them.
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
  // Only shrinks. A format that cannot tell its size beforehand is read in full and scaled in
  // LinearFromImage.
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

namespace {

// The card's letters and digits as strokes on a grid 4 wide and 6 high,
// drawn with a thick pen: no font is needed, so the cards can be drawn by
// a program without a GUI session, on any thread.
struct Glyph {
  char ch;
  // Each pair is a point, x then y, with y counted downwards. "000343|4046" goes down from 0,0 to
  // 0,3 and across to 4,3, then draws a second line from 4,0 to 4,6.
  const char* strokes;  // polylines of x,y digits, separated by '|'
};

constexpr Glyph Glyphs[] = {
    {'0', "0040460600"},
    {'1', "2026|1120"},
    {'2', "004043030646"},
    {'3', "00404606|0343"},
    {'4', "000343|4046"},
    {'5', "400003434606"},
    {'6', "400006464303"},
    {'7', "004046"},
    {'8', "0040460600|0343"},
    {'9', "430300404606"},
    {'A', "06004046|0343"},
    {'B', "00063645443303|0030414233"},
    {'C', "40000646"},
    {'D', "00062644422000"},
    {'E', "40000646|0333"},
    {'F', "400006|0333"},
    {'G', "400006464323"},
    {'H', "0006|4046|0343"},
    {'I', "2026|1030|1636"},
    {'J', "40460604"},
    {'K', "0006|400346"},
    {'L', "000646"},
    {'M', "0600234046"},
    {'N', "06004640"},
    {'O', "0040460600"},
    {'P', "0600404303"},
};

const char* StrokesOf(char ch) {
  for (const Glyph& g : Glyphs) {
    if (g.ch == ch) return g.strokes;
  }
  // An unknown character draws nothing but still takes its place in the text.
  return "";
}

void DrawStrokeText(QPainter& painter, const QString& text, const QRectF& box) {
  const double unit = box.height() / 6.0;
  const double advance = 6 * unit;  // 4 for the glyph, 2 between
  // The last glyph has no gap after it: three glyphs are 16 units wide, which is 160 in a box 60
  // high.
  const double width = text.size() * advance - 2 * unit;
  QPointF origin(box.center().x() - width / 2, box.top());
  QPen pen(painter.pen().color(), std::max(1.0, unit * 0.9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  for (QChar qc : text) {
    QPolygonF line;
    auto flush = [&] {
      if (line.size() > 1) painter.drawPolyline(line);
      line.clear();
    };
    for (const char* c = StrokesOf(static_cast<char>(qc.toLatin1())); *c != 0; ++c) {
      if (*c == '|') {
        flush();
        continue;
      }
      if (c[1] == 0) break;
      line << origin + QPointF((c[0] - '0') * unit, (c[1] - '0') * unit);
      ++c;
    }
    flush();
    origin.rx() += advance;
  }
}

}  // namespace

QImage DrawSlideCard(int projector, int slide, int width, int height) {
  QImage card(width, height, QImage::Format_RGB888);
  card.fill(QColor(38, 44, 56));
  QPainter painter(&card);
  painter.setRenderHint(QPainter::Antialiasing);
  const int margin = std::max(1, std::min(width, height) / 20);
  painter.setPen(QPen(QColor(150, 160, 180), std::max(1, margin / 3)));
  painter.drawRect(margin, margin, width - 2 * margin - 1, height - 2 * margin - 1);
  painter.setPen(QColor(225, 230, 240));
  const QString text = QString(QChar('A' + projector)) + QString::number(slide);
  // The text 40 % of the card high, narrower when three glyphs would not fit.
  double text_h = height * 0.4;
  const double text_w = (text.size() * 6 - 2) * text_h / 6;
  // A card of 200 x 200 has a margin of 10, so 160 is free; three glyphs 80 high would be about
  // 213 wide and are drawn 60 high instead.
  if (text_w > width - 4.0 * margin) text_h *= (width - 4.0 * margin) / text_w;
  DrawStrokeText(painter, text, QRectF(0, (height - text_h) / 2, width, text_h));
  return card;
}

SlideCache::SlideCache(SlideIndex index, Complaint complain, bool look_ahead, int threads)
    : index_(std::move(index)), complain_(std::move(complain)), look_ahead_(look_ahead) {
  pool_.setMaxThreadCount(std::max(1, threads));
}

// The workers use this object, so they must end before its members go.
SlideCache::~SlideCache() { pool_.waitForDone(); }

// Runs without mutex_ held, as reading an image is slow and may happen on several threads at once.
LinearImage SlideCache::Make(const Key& key) {
  const auto [p, slide, width, height] = key;
  const std::string file = index_.ImageFile(p, slide);
  if (!file.empty()) {
    LinearImage image;
    std::string reason;
    if (LoadSlideImage(file, width, height, image, reason)) return image;
    // Held through the call as well, which keeps complaints one at a time; the set lets each file
    // through once.
    std::lock_guard lock(complaint_mutex_);
    if (complained_.insert(file).second && complain_) complain_(file, reason);
  }
  return LinearFromImage(DrawSlideCard(p, slide, width, height), width, height);
}

// The reference points into an entry of the map, so it holds only until a FrameDone drops that
// entry.
const LinearImage& SlideCache::Slide(int p, int slide, int width, int height) {
  const Key key{p, slide, width, height};
  std::unique_lock lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    auto entry = std::make_shared<Entry>();
    // Entered before the lock is released, so that another thread asking for the same slide waits
    // for this one and does not make it twice.
    entries_.emplace(key, entry);
    lock.unlock();
    LinearImage image = Make(key);
    lock.lock();
    entry->image = std::move(image);
    entry->ready = true;
    // Set again because a FrameDone during the work may have cleared it.
    entry->wanted = true;
    ready_.notify_all();
    return entry->image;
  }
  std::shared_ptr<Entry> entry = it->second;
  entry->wanted = true;
  ready_.wait(lock, [&] { return entry->ready; });
  return entry->image;
}

// Returns without waiting. An entry that is already there, finished or not, is only marked as
// wanted.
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
  // The worker shares ownership of the entry and leaves its wanted mark alone: a slide finished
  // after a FrameDone goes at the next one unless it is asked for again.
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
      // The mark lasts one round: a slide used in picture 5 survives the call after it and is
      // dropped after picture 6 if that did not ask for it.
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
