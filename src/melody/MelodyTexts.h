#pragma once
// The texts and titles of the melody messages, exactly as the user sees them.
namespace tw::melody {

inline constexpr const char* kEditorTitle = "멜로디 편집기";
inline constexpr const char* kLibraryTitle = "나만의 멜로디";

inline constexpr const char* kMsgCannotOpen = "파일을 열 수 없습니다.";
inline constexpr const char* kMsgUnknownFormat = "알수없는 형식입니다.";
inline constexpr const char* kMsgMaxItem = "MaxItem 초과";
inline constexpr const char* kMsgTooManyInstruments =
    "악기는 모두 4종류까지만 사용하실 수 있습니다.\n그 이상은 무시됩니다.";
inline constexpr const char* kMsgNotMa1 = "MA1 파일이 아님니다.";
inline constexpr const char* kMsgNotNvm1 = "NVM1 파일이 아님니다.";
inline constexpr const char* kMsgFileSize = "FilesizeError";
inline constexpr const char* kMsgNoMidiDevice = "Cannot open MIDI device";
inline constexpr const char* kStatusPlaying = "연주중...";
// Our own additions, for faults the old program did not guard against.
inline constexpr const char* kMsgCannotSave = "파일을 저장할 수 없습니다.";
inline constexpr const char* kMsgMa1TooLong = "MA1 파일에 담기에는 멜로디가 너무 깁니다.";
inline constexpr const char* kMsgNotMidi = "MIDI 파일이 아닙니다.";

}  // namespace tw::melody
