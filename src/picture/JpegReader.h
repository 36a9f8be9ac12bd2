#pragma once
// JPEG pictures through libjpeg-turbo (its libjpeg 6.2 interface). The error
// manager returns to the reader instead of ending the process.
#include <string>

#include "picture/Picture.h"

namespace tw::picture {

inline constexpr const char* kMsgJpegError = "JPEG 파일을 읽어들일 때 에러가 발생하였습니다.";
inline constexpr const char* kMsgNoMemory = "메모리가 부족하여 작업을 수행할 수 없습니다.";

// 0 and status "OK" on success; otherwise 1, a status text (the user message,
// then libjpeg's own text on a second line) and no picture. Grey pictures
// come out as three equal bytes per pixel.
int ReadJpegFile(const std::string& path, Picture& pic, std::string& status);

// Decodes the JPEG and keeps only what nearest-neighbour scaling to a new size
// takes from it, row by row: the result equals ReadJpegFile followed by
// ScalePicture, without holding the whole decoded picture. choose gets the
// picture's size and gives the new size (a new size of 0 leaves the picture
// empty).
int ReadJpegFileScaled(const std::string& path, ChooseSize choose, void* context, Picture& scaled,
                       std::string& status);

}  // namespace tw::picture
