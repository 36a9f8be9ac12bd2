#include "picture/JpegReader.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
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

// Everything between setjmp and the end lives in plain data, so a jump back
// skips no destructor. Returns 0, 1 (libjpeg failed) or 2 (too large).
int Decode(std::FILE* file, Picture& pic, ErrorManager& err) {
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
  // Rows go straight into the picture: blue, green, red, bottom row first.
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3 ||
      !pic.Allocate(int(cinfo.output_width), int(cinfo.output_height))) {
    jpeg_destroy_decompress(&cinfo);
    return 2;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pic.Row(pic.height - 1 - int(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return 0;
}

}  // namespace

int ReadJpegFile(const std::string& path, Picture& pic, std::string& status) {
  pic.Clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    status = path + " 파일을 열 수 없습니다.\n";
    return 1;
  }
  ErrorManager err;
  const int r = Decode(file, pic, err);
  std::fclose(file);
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

}  // namespace tw::picture
