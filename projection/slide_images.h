// Slide images as the picture needs them: read through Qt's image plugins
// (any format they know), fitted into a screen's 3:2 area keeping their own
// shape, decoded to linear light; a drawn card (the projector's letter and
// the slot) where a slot has no image or its image cannot be read. The
// cache prepares the slides a tray will show next on worker threads, so
// that a slide change does not stall the frame that shows it, and keeps
// only what the last picture used and asked ahead for.
#pragma once

#include <QThreadPool>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "projection/light_sum.h"
#include "projection/slide_folder.h"

class QImage;

namespace lumora {

// The area's pixels in linear light, the image centred in it on black.
LinearImage LinearFromImage(const QImage& image, int width, int height);

// Reads an image file into a slide of width x height; false with the
// reader's reason when the file is damaged or of no known format.
bool LoadSlideImage(const std::string& path, int width, int height, LinearImage& out, std::string& reason);

// The card of a slot without an image.
QImage DrawSlideCard(int projector, int slide, int width, int height);

class SlideCache : public SlideSource {
 public:
  // Called once per file that could not be read (from any thread, one call
  // at a time) before its card is used instead.
  using Complaint = std::function<void(const std::string& file, const std::string& reason)>;

  // look_ahead: prepare the next slide of every tray too (the window and
  // the video, which go on to later moments; not a single still).
  SlideCache(SlideIndex index, Complaint complain, bool look_ahead = true, int threads = 2);
  ~SlideCache() override;
  SlideCache(const SlideCache&) = delete;
  SlideCache& operator=(const SlideCache&) = delete;

  void Prepare(int p, int slide, int width, int height, bool now) override;
  const LinearImage& Slide(int p, int slide, int width, int height) override;
  void FrameDone() override;

  // Slides held now (ready or being prepared).
  std::size_t HeldCount() const;
  // Returns when every slide asked for is prepared.
  void WaitPrepared();

 private:
  using Key = std::tuple<int, int, int, int>;
  struct Entry {
    bool ready = false;
    bool wanted = true;
    LinearImage image;
  };
  LinearImage Make(const Key& key);

  SlideIndex index_;
  Complaint complain_;
  bool look_ahead_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::map<Key, std::shared_ptr<Entry>> entries_;
  std::mutex complaint_mutex_;
  std::set<std::string> complained_;
  QThreadPool pool_;
};

}  // namespace lumora
