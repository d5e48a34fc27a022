/*
 * Encodes pictures and an optional sound file into one video file. Open must succeed first, then
 * AddFrame is called once per picture in order, and Finish ends the file. AddFrame converts the
 * picture, sends it to the encoder, lets Drain write the packets that are ready, and then has
 * SoundUpTo bring the sound level with the picture. All state lies in Impl, where the counts of
 * frames and samples written serve as the clocks of the two streams.
 */
#include "projection/video_writer.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace lumora {

namespace {

std::string AvText(int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  return text;
}

// An RGB layout the lossless encoder takes, so that no colour conversion
// touches the picture.
AVPixelFormat LosslessRgbFormat(const AVCodec* codec) {
  // The order of preference is this list's, not the encoder's. When none of them is offered, the
  // encoder's first format is used.
  for (AVPixelFormat wanted : {AV_PIX_FMT_GBRP, AV_PIX_FMT_0RGB32, AV_PIX_FMT_RGB32}) {
    for (const AVPixelFormat* f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f) {
      if (*f == wanted) return wanted;
    }
  }
  return codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV444P;
}

}  // namespace

// Looks at the last four characters in either case. The answer chooses the container and both
// encoders, so each place that depends on it asks here with the same NamePath.
bool LosslessVideoName(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".mkv";
}

// The pointers start as null and are filled step by step during Open, so the destructor can clean
// up after a failure at any step.
struct VideoWriter::Impl {
  VideoSettings settings;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;
  SNDFILE* sndfile = nullptr;
  SF_INFO sfinfo{};
  std::int64_t frames_written = 0;
  std::int64_t samples_written = 0;
  // Set when the sound file runs out, when the start lies beyond its end, and by Finish; SoundUpTo
  // then adds nothing more.
  bool sound_ended = false;
  bool header_written = false;
  std::vector<short> samples;

  ~Impl() {
    if (sndfile) sf_close(sndfile);
    sws_freeContext(sws);
    av_frame_free(&picture);
    av_frame_free(&sound);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format) {
      // Still open only when Finish did not get as far as closing it.
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Must follow each frame sent, since an encoder may give no packet or several for one frame.
  // EAGAIN means it wants more input, EOF that a flush is complete; both are a normal end.
  bool Drain(AVCodecContext* codec, AVStream* stream, std::string& error) {
    for (;;) {
      int r = avcodec_receive_packet(codec, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) {
        error = "encoding failed: " + AvText(r);
        return false;
      }
      // A picture lasts one frame; without it the MP4 writer gives the
      // last picture no time and players drop it.
      if (codec->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration == 0) packet->duration = 1;
      // The container may have chosen a finer clock than the encoder's: picture 3 at 25 a second
      // becomes 1536 in a stream that counts in 1/12800. The duration is converted too, so it has
      // to be set before this.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      r = av_interleaved_write_frame(format, packet);
      if (r < 0) {
        error = "writing failed: " + AvText(r);
        return false;
      }
    }
  }

  // Needs the container to exist already, because its flags decide how the encoder is opened.
  bool OpenVideo(std::string& error) {
    const bool lossless = LosslessVideoName(settings.NamePath);
    const AVCodec* codec = lossless ? avcodec_find_encoder(AV_CODEC_ID_FFV1) : avcodec_find_encoder_by_name("libx264");
    // Another H.264 encoder may not know the options set below; those it does not know stay in the
    // dictionary and do not stop it from opening.
    if (!codec && !lossless) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
      error = lossless ? "this FFmpeg has no FFV1 encoder" : "this FFmpeg has no H.264 encoder";
      return false;
    }
    video = avcodec_alloc_context3(codec);
    video->width = settings.Width;
    video->height = settings.Height;
    video->time_base = AVRational{1, settings.Fps};
    video->framerate = AVRational{settings.Fps, 1};
    // FFV1 keeps the picture's RGB exactly; H.264 players expect 4:2:0.
    video->pix_fmt = lossless ? LosslessRgbFormat(codec) : AV_PIX_FMT_YUV420P;
    // At most two seconds between key frames, 50 pictures at 25 a second, so that players can
    // seek.
    video->gop_size = settings.Fps * 2;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (!lossless) {
      av_dict_set(&options, "preset", "veryfast", 0);
      av_dict_set(&options, "crf", "20", 0);
    } else {
      av_dict_set(&options, "level", "3", 0);
      // Slices are coded side by side on as many threads as there are cores.
      av_dict_set(&options, "slices", "16", 0);
      video->thread_count = 0;
      video->thread_type = FF_THREAD_SLICE;
      av_dict_set(&options, "slicecrc", "1", 0);
    }
    const int r = avcodec_open2(video, codec, &options);
    av_dict_free(&options);
    if (r < 0) {
      error = std::string("the ") + codec->name + " encoder did not open: " + AvText(r);
      return false;
    }
    video_stream = avformat_new_stream(format, nullptr);
    video_stream->time_base = video->time_base;
    avcodec_parameters_from_context(video_stream->codecpar, video);
    // Both sizes are the same, so only the pixel format changes.
    sws = sws_getContext(settings.Width, settings.Height, AV_PIX_FMT_RGB24, settings.Width, settings.Height,
                         video->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    picture = av_frame_alloc();
    picture->format = video->pix_fmt;
    picture->width = settings.Width;
    picture->height = settings.Height;
    if (!sws || av_frame_get_buffer(picture, 0) < 0) {
      error = "no memory for the picture";
      return false;
    }
    return true;
  }

  bool OpenAudio(std::string& error) {
    sndfile = sf_open(settings.AudioPath.c_str(), SFM_READ, &sfinfo);
    if (!sndfile) {
      error = settings.AudioPath + ": " + sf_strerror(nullptr);
      return false;
    }
    if (sfinfo.channels < 1 || sfinfo.channels > 8 || sfinfo.samplerate <= 0) {
      error = settings.AudioPath + ": unusable sound format";
      return false;
    }
    // AudioFrom is in seconds: 2.5 at 44100 Hz starts at sample 110250. A start beyond the end is
    // no error; the video gets a sound stream without samples.
    if (settings.AudioFrom > 0) {
      const auto start = static_cast<sf_count_t>(settings.AudioFrom * sfinfo.samplerate);
      if (start >= sfinfo.frames) {
        sound_ended = true;
      } else if (sf_seek(sndfile, start, SEEK_SET) < 0) {
        error = settings.AudioPath + ": cannot seek";
        return false;
      }
    }
    const bool lossless = LosslessVideoName(settings.NamePath);
    const AVCodec* codec = avcodec_find_encoder(lossless ? AV_CODEC_ID_FLAC : AV_CODEC_ID_AAC);
    if (!codec) {
      error = lossless ? "this FFmpeg has no FLAC encoder" : "this FFmpeg has no AAC encoder";
      return false;
    }
    audio = avcodec_alloc_context3(codec);
    // FLAC takes the 16-bit samples as they are, bit for bit.
    audio->sample_fmt = lossless ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
    audio->sample_rate = sfinfo.samplerate;
    av_channel_layout_default(&audio->ch_layout, sfinfo.channels);
    audio->time_base = AVRational{1, sfinfo.samplerate};
    if (!lossless) audio->bit_rate = 192000;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int r = avcodec_open2(audio, codec, nullptr);
    if (r < 0) {
      error = std::string("the ") + codec->name + " encoder did not open: " + AvText(r);
      return false;
    }
    audio_stream = avformat_new_stream(format, nullptr);
    audio_stream->time_base = audio->time_base;
    avcodec_parameters_from_context(audio_stream->codecpar, audio);
    sound = av_frame_alloc();
    sound->format = audio->sample_fmt;
    sound->sample_rate = audio->sample_rate;
    av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
    // An encoder that takes any number of samples reports a frame size of 0.
    sound->nb_samples = audio->frame_size > 0 ? audio->frame_size : 4096;
    if (av_frame_get_buffer(sound, 0) < 0) {
      error = "no memory for the sound";
      return false;
    }
    return true;
  }

  // Sound up to `seconds` after the first frame, in whole encoder frames.
  bool SoundUpTo(double seconds, std::string& error) {
    if (!audio || sound_ended) return true;
    // At 25 pictures a second and 48000 Hz the first picture asks for 1920 samples; in frames of
    // 1024 that writes 2048, and the second picture, asking for 3840, brings it to 4096.
    const auto wanted = static_cast<std::int64_t>(seconds * audio->sample_rate);
    const int channels = sfinfo.channels;
    while (samples_written < wanted && !sound_ended) {
      const int n = sound->nb_samples;
      samples.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(channels), 0);
      const sf_count_t got = sf_readf_short(sndfile, samples.data(), n);
      if (got <= 0) {
        sound_ended = true;
        break;
      }
      // The encoder may still hold the last buffer, and then a new one is made. This comes before
      // nb_samples is shortened, so that the new buffer has the full size.
      if (av_frame_make_writable(sound) < 0) {
        error = "no memory for the sound";
        return false;
      }
      sound->nb_samples = static_cast<int>(got);
      if (audio->sample_fmt == AV_SAMPLE_FMT_S16) {
        std::copy(samples.begin(), samples.begin() + got * channels, reinterpret_cast<short*>(sound->data[0]));
      } else {
        for (int c = 0; c < channels; ++c) {
          auto* plane = reinterpret_cast<float*>(sound->data[c]);
          // Scales 16-bit samples to the range from -1 to 1: 16384 becomes 0.5.
          for (sf_count_t i = 0; i < got; ++i) plane[i] = samples[static_cast<std::size_t>(i * channels + c)] / 32768.0f;
        }
      }
      // The clock's unit is one sample, so the position is simply the count so far.
      sound->pts = samples_written;
      samples_written += got;
      const int r = avcodec_send_frame(audio, sound);
      // Back to the full size, which the next round reads as its n.
      sound->nb_samples = n;
      if (r < 0) {
        error = "encoding the sound failed: " + AvText(r);
        return false;
      }
      if (!Drain(audio, audio_stream, error)) return false;
      // A short read is the end of the file, and encoders with a fixed frame size accept a short
      // frame only as the last.
      if (got < n) sound_ended = true;
    }
    return true;
  }
};

VideoWriter::VideoWriter() = default;
VideoWriter::~VideoWriter() = default;

std::string VideoWriter::VideoCodecName() const {
  return impl_ && impl_->video ? impl_->video->codec->name : std::string{};
}

bool VideoWriter::Open(const VideoSettings& settings, std::string& error) {
  // The libraries' own notes would clutter the terminal; their errors come
  // back through the calls and are told in our words.
  av_log_set_level(AV_LOG_QUIET);
  // A second Open discards whatever the writer held before.
  impl_ = std::make_unique<Impl>();
  Impl& m = *impl_;
  m.settings = settings;
  // 4:2:0 stores colour at half the width and height, hence the even sizes; the rule holds for the
  // lossless format too.
  if (settings.Width <= 0 || settings.Height <= 0 || settings.Width % 2 || settings.Height % 2 || settings.Fps <= 0) {
    error = "the picture size must be even and the frame rate positive";
    return false;
  }
  const char* format_name = LosslessVideoName(settings.NamePath) ? "matroska" : "mp4";
  int r = avformat_alloc_output_context2(&m.format, nullptr, format_name, settings.WritePath.c_str());
  if (r < 0 || !m.format) {
    error = "no " + std::string(format_name) + " writer: " + AvText(r);
    return false;
  }
  if (!m.OpenVideo(error)) return false;
  if (!settings.AudioPath.empty() && !m.OpenAudio(error)) return false;
  m.packet = av_packet_alloc();
  // Opening empties an existing file, so it waits until the encoders are known to work. The header
  // comes after it because it describes both streams.
  r = avio_open(&m.format->pb, settings.WritePath.c_str(), AVIO_FLAG_WRITE);
  if (r < 0) {
    error = "cannot write " + settings.WritePath + ": " + AvText(r);
    return false;
  }
  r = avformat_write_header(m.format, nullptr);
  if (r < 0) {
    error = "cannot write the file header: " + AvText(r);
    return false;
  }
  m.header_written = true;
  return true;
}

// Relies on a successful Open; there is no check for a missing Impl.
bool VideoWriter::AddFrame(const RgbFrame& frame, std::string& error) {
  Impl& m = *impl_;
  if (frame.Width != m.settings.Width || frame.Height != m.settings.Height) {
    error = "a picture of the wrong size";
    return false;
  }
  // The encoder may keep earlier pictures for comparison, so their pixels must not be overwritten.
  if (av_frame_make_writable(m.picture) < 0) {
    error = "no memory for the picture";
    return false;
  }
  const std::uint8_t* src[1] = {frame.Rgb.data()};
  const int stride[1] = {frame.Width * 3};
  sws_scale(m.sws, src, stride, 0, frame.Height, m.picture->data, m.picture->linesize);
  m.picture->pts = m.frames_written++;
  const int r = avcodec_send_frame(m.video, m.picture);
  if (r < 0) {
    error = "encoding the picture failed: " + AvText(r);
    return false;
  }
  if (!m.Drain(m.video, m.video_stream, error)) return false;
  // The count already includes this picture, so the sound reaches its end: after picture 50 at 25
  // a second, 2 seconds.
  return m.SoundUpTo(static_cast<double>(m.frames_written) / m.settings.Fps, error);
}

bool VideoWriter::Finish(std::string& error) {
  Impl& m = *impl_;
  // A null frame tells the encoder that no more will come, and Drain then writes the pictures it
  // held back.
  if (avcodec_send_frame(m.video, nullptr) < 0 || !m.Drain(m.video, m.video_stream, error)) {
    if (error.empty()) error = "flushing the picture encoder failed";
    return false;
  }
  if (m.audio) {
    // Sound beyond the last picture is left out; only what the encoder already has is flushed.
    m.sound_ended = true;
    if (avcodec_send_frame(m.audio, nullptr) < 0 || !m.Drain(m.audio, m.audio_stream, error)) {
      if (error.empty()) error = "flushing the sound encoder failed";
      return false;
    }
  }
  // Completes the container, so both encoders must have been emptied before it.
  const int r = av_write_trailer(m.format);
  if (r < 0) {
    error = "cannot finish the file: " + AvText(r);
    return false;
  }
  // The last buffered bytes are written on closing, so a full disk may show only here.
  if (avio_closep(&m.format->pb) < 0) {
    error = "cannot close the file";
    return false;
  }
  return true;
}

}  // namespace lumora
