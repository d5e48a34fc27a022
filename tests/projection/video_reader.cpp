/*
 * Decodes a whole media file into memory through FFmpeg. DecodeVideo opens the container, picks
 * one video and one audio stream, then feeds packets to their decoders. Receive collects the
 * frames each packet yields and passes them to TakeVideo or TakeAudio, which append to the result.
 * One Reader holds the FFmpeg state, and its single frame and packet are reused throughout.
 */
#include "tests/projection/video_reader.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace lumora::testing {

namespace {

struct Reader {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  // Runs on the early returns too; the free functions accept members that are still null.
  ~Reader() {
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
  }
};

AVCodecContext* OpenDecoder(AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(ctx, stream->codecpar);
  // Freeing also sets ctx to null, so a decoder that fails to open is returned as nullptr.
  if (avcodec_open2(ctx, codec, nullptr) < 0) avcodec_free_context(&ctx);
  return ctx;
}

void TakeVideo(Reader& r, DecodedVideo& out) {
  AVFrame* f = r.frame;
  // The context is reused until the picture's size or format changes, and may then be replaced, so
  // the result must be stored back.
  r.sws = sws_getCachedContext(r.sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                               AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(f->width) * static_cast<std::size_t>(f->height) * 3);
  std::uint8_t* dst[1] = {rgb.data()};
  // Rows are packed without padding: a picture 4 wide and 2 high has a stride of 12 and takes 24
  // bytes.
  const int stride[1] = {f->width * 3};
  sws_scale(r.sws, f->data, f->linesize, 0, f->height, dst, stride);
  out.frames.push_back(std::move(rgb));
}

void TakeAudio(const AVFrame* f, DecodedVideo& out) {
  const int channels = f->ch_layout.nb_channels;
  for (int i = 0; i < f->nb_samples; ++i) {
    for (int c = 0; c < channels; ++c) {
      switch (f->format) {
        // S16 is interleaved in one plane, while FLTP below has a plane per channel; both come out
        // interleaved.
        case AV_SAMPLE_FMT_S16: out.samples.push_back(reinterpret_cast<const short*>(f->data[0])[i * channels + c]); break;
        case AV_SAMPLE_FMT_FLTP: {
          const float v = reinterpret_cast<const float*>(f->data[c])[i];
          // Full scale 1.0 gives 32768, one too many for a short, and is clamped to 32767; -1.0
          // fits as -32768.
          out.samples.push_back(static_cast<short>(std::clamp(std::lround(v * 32768.0f), -32768L, 32767L)));
          break;
        }
        default: return;
      }
    }
  }
}

void Receive(Reader& r, AVCodecContext* ctx, DecodedVideo& out) {
  // Ends when the decoder wants more input or is drained.
  while (avcodec_receive_frame(ctx, r.frame) == 0) {
    if (ctx == r.video) {
      TakeVideo(r, out);
    } else {
      TakeAudio(r.frame, out);
    }
  }
}

}  // namespace

DecodedVideo DecodeVideo(const std::string& path) {
  DecodedVideo out;
  Reader r;
  if (avformat_open_input(&r.format, path.c_str(), nullptr, nullptr) < 0) {
    out.error = "cannot open " + path;
    return out;
  }
  avformat_find_stream_info(r.format, nullptr);
  out.container = r.format->iformat->name;
  int video_index = -1, audio_index = -1;
  for (unsigned i = 0; i < r.format->nb_streams; ++i) {
    AVStream* s = r.format->streams[i];
    // The first stream of each kind wins.
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && video_index < 0) {
      video_index = static_cast<int>(i);
      r.video = OpenDecoder(s);
      out.video_codec = avcodec_get_name(s->codecpar->codec_id);
      out.width = s->codecpar->width;
      out.height = s->codecpar->height;
      out.fps = av_q2d(s->avg_frame_rate);
    } else if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && audio_index < 0) {
      audio_index = static_cast<int>(i);
      r.audio = OpenDecoder(s);
      out.audio_codec = avcodec_get_name(s->codecpar->codec_id);
      out.channels = s->codecpar->ch_layout.nb_channels;
      out.rate = s->codecpar->sample_rate;
    }
  }
  if (!r.video) {
    out.error = "no video stream";
    return out;
  }
  while (av_read_frame(r.format, r.packet) >= 0) {
    AVCodecContext* ctx = r.packet->stream_index == video_index ? r.video
                          : r.packet->stream_index == audio_index ? r.audio
                                                                  : nullptr;
    if (ctx && avcodec_send_packet(ctx, r.packet) >= 0) Receive(r, ctx, out);
    // Skipped packets hold a reference as well, so this runs for each one read.
    av_packet_unref(r.packet);
  }
  for (AVCodecContext* ctx : {r.video, r.audio}) {
    if (!ctx) continue;
    // A null packet starts draining: frames the decoder still holds back, such as reordered
    // pictures, would otherwise be missing from the end.
    avcodec_send_packet(ctx, nullptr);
    Receive(r, ctx, out);
  }
  out.ok = true;
  return out;
}

}  // namespace lumora::testing
