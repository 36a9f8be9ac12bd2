#include "picture/JpegReader.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <new>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace tw::picture {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf back;
  char text[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnFatalError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->text);
  std::longjmp(err->back, 1);
}

void OnMessage(j_common_ptr) {}  // warnings are not printed

// What a scaled decode needs besides the decompressor.
struct ScaledJob {
  ChooseSize choose = nullptr;
  void* context = nullptr;
  uint8_t* row = nullptr;      // one decoded scanline
  size_t* column = nullptr;    // byte offset in the scanline of each target pixel
};

// Everything between setjmp and the end lives in plain data, so a jump back
// skips no destructor. Returns 0, 1 (libjpeg failed) or 2 (too large).
// Without a job the whole picture is kept; with one only its scaled copy.
int Decode(std::FILE* file, Picture& pic, ErrorManager& err, ScaledJob* job) {
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnFatalError;
  err.pub.output_message = OnMessage;
  err.text[0] = 0;
  if (setjmp(err.back)) {
    jpeg_destroy_decompress(&cinfo);
    pic.Clear();
    return 1;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  if (uint64_t(cinfo.image_width) * cinfo.image_height > kMaxPicturePixels) {
    jpeg_destroy_decompress(&cinfo);
    return 2;
  }
  // Rows come out blue, green, red, as the picture keeps them.
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  const int w = int(cinfo.output_width), h = int(cinfo.output_height);
  if (!job) {
    if (cinfo.output_components != 3 || !pic.Allocate(w, h)) {
      jpeg_destroy_decompress(&cinfo);
      return 2;
    }
    // Bottom row first.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pic.Row(h - 1 - int(cinfo.output_scanline));
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
  } else {
    int nw = 0, nh = 0;
    if (cinfo.output_components != 3 || !job->choose(job->context, w, h, nw, nh) ||
        (nw > 0 && nh > 0 && !pic.Allocate(nw, nh))) {
      jpeg_destroy_decompress(&cinfo);
      return 2;
    }
    job->row = new (std::nothrow) uint8_t[size_t(w) * 3];
    job->column = new (std::nothrow) size_t[nw > 0 ? size_t(nw) : 1];
    if (!job->row || !job->column) {
      jpeg_destroy_decompress(&cinfo);
      return 2;
    }
    for (int x = 0; x < nw; ++x) job->column[x] = size_t(int64_t(w) * x / nw) * 3;
    // Target buffer row y takes source buffer row h * y / nh, which is
    // scanline h - 1 - h * y / nh; going down from the top row, the
    // scanlines wanted only grow.
    int y = nh - 1;
    while (cinfo.output_scanline < cinfo.output_height) {
      const int line = int(cinfo.output_scanline);
      JSAMPROW row = job->row;
      jpeg_read_scanlines(&cinfo, &row, 1);
      for (; y >= 0 && h - 1 - int(int64_t(h) * y / nh) == line; --y) {
        uint8_t* dst = pic.Row(y);
        for (int x = 0; x < nw; ++x, dst += 3) {
          const uint8_t* src = job->row + job->column[x];
          dst[0] = src[0];
          dst[1] = src[1];
          dst[2] = src[2];
        }
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return 0;
}

}  // namespace

namespace {

int Read(const std::string& path, Picture& pic, std::string& status, ScaledJob* job) {
  pic.Clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    status = path + " 파일을 열 수 없습니다.\n";
    return 1;
  }
  ErrorManager err;
  const int r = Decode(file, pic, err, job);
  std::fclose(file);
  if (job) {
    delete[] job->row;
    delete[] job->column;
  }
  if (r == 1) {
    status = std::string(kMsgJpegError) + "\n" + err.text;
    return 1;
  }
  if (r == 2) {
    pic.Clear();
    status = kMsgNoMemory;
    return 1;
  }
  status = "OK";
  return 0;
}

}  // namespace

int ReadJpegFile(const std::string& path, Picture& pic, std::string& status) {
  return Read(path, pic, status, nullptr);
}

int ReadJpegFileScaled(const std::string& path, ChooseSize choose, void* context, Picture& scaled,
                       std::string& status) {
  ScaledJob job;
  job.choose = choose;
  job.context = context;
  return Read(path, scaled, status, &job);
}

}  // namespace tw::picture
