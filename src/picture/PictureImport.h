#pragma once
// Picture import: a .bmp, .gif, .jpg or .img file into the working picture,
// scaled and placed on the handset screen, adjusted, reduced to the colours of
// the current depth and painted onto a frame; and the .bmp to .img conversion
// of the animation list.
#include <string>

#include "picture/Picture.h"
#include "picture/PictureModel.h"

namespace tw::picture {

inline constexpr const char* kMsgNotPicture = "그림 파일이 아니거나 지원하지 않는 포맷입니다.";
inline constexpr const char* kMsgCannotRead = "그림 파일을 읽어들일 수 없습니다.";
inline constexpr const char* kMsgConvertUnreadable = "변환하려는 그래픽 파일을 읽을 수 없습니다.";
inline constexpr const char* kMsgConvertTooLarge = "원본 파일의 크기가 너무 큽니다.";

// LoadPicture results.
enum LoadResult : int { kLoadOk = 0, kLoadReaderFailed = 1, kLoadBadExtension = 2 };
// ImportPicture results.
enum ImportResult : int { kImportOk = 0, kImportBadExtension = 1, kImportUnreadable = 2, kImportTooLarge = 3 };

enum SizeMode : int { kFitLargerSide = 0, kFitSmallerSide = 1, kFitBox = 2 };
enum Position : int { kPlaceTopLeft = 0, kPlaceCentre = 1, kPlaceBottomRight = 2 };

struct ImportSettings {
  int sizeMode = kFitLargerSide;  // "큰쪽에 맞춤", "작은쪽에 맞춤", "네모크기에 맞춤"
  int position = kPlaceCentre;    // "왼쪽/위쪽", "가운데", "오른쪽/아래쪽"
  int brightness = 0;             // "밝기", -100..100
  int contrast = 0;               // "명암", -100..100
};
const char* SizeModeName(int mode);
const char* PositionName(int position);

// Picks the reader by the extension (.bmp, .gif, .jpg, .img, any case).
// status gets the reader's status text.
int LoadPicture(const std::string& path, Picture& pic, std::string* status = nullptr);

// Where a pw x ph picture goes on a W x H screen.
struct Placement {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
};
Placement PlacePicture(int pw, int ph, int screenWidth, int screenHeight, int sizeMode, int position);

// Scales the picture to width x height by nearest neighbour, adjusts every
// byte by brightness and contrast, dithers (depths 1 and 2) and reduces it to
// the depth's colours, in place. False when the new size is too large.
bool FitPicture(Picture& pic, int width, int height, int brightness, int contrast, int depth);

// Step by step, for tests and tools.
bool ScalePicture(Picture& pic, int width, int height);
uint8_t AdjustByte(int v, int brightness, int contrast);
void AdjustPicture(Picture& pic, int brightness, int contrast);
void DitherPicture(Picture& pic);
void ReducePicture(Picture& pic, int depth);

// Loads path, fits it onto frame index of the animation and paints it there;
// screen pixels outside the placed picture keep their content. message gets
// the user text on failure, status the reader's status.
int ImportPicture(Animation& anim, int frameIndex, const std::string& path, const ImportSettings& settings,
                  std::string* message = nullptr, std::string* status = nullptr);

// Writes a 24-bit picture as a two-bit .img of its own size, each pixel's code
// from the grey level of its red component.
int WritePictureImg(const Picture& pic, const std::string& path);
// The .img name: the path up to its last "." (in the file name) and ".img".
std::string ImgNameFor(const std::string& path);
// Converts a picture of at most 128 x 98 into a two-bit .img beside it.
// 0 on success, kLoadReaderFailed when it cannot be read, kImportTooLarge when
// it is too large, or the save's result.
int ConvertBmpToImg(const std::string& path, std::string* message = nullptr, std::string* outPath = nullptr);

}  // namespace tw::picture
