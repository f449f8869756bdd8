#include "platform/win32/Win32FileOrigin.h"

#include "platform/win32/WinApi.h"

#include <shobjidl.h>

#include <optional>
#include <string>

#include "platform/win32/ComRaii.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WinText.h"

namespace quorvel::win32 {

namespace {

// The program's own client id with the attachment services, so that an
// administrator's policy can name what Quorvel saves.
constexpr GUID kAttachmentClient = {0x5c1e7a94, 0x3d2b, 0x4f08, {0x9a, 0x61, 0xe4, 0x0b, 0x72, 0xc5, 0x18, 0x3f}};
// The address that stands for "the Internet" where a download has no URL of
// its own: the system maps it to the Internet zone.
constexpr wchar_t kInternet[] = L"about:internet";

std::wstring StreamPath(const Text& file) { return std::wstring(W(file)) + L":Zone.Identifier"; }

bool IsFile(const Text& file) {
  const DWORD attributes = ::GetFileAttributesW(W(file));
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The source as one line of the stream: printable ASCII only, whatever the
// caller passed.
std::string SourceLine(const Text& source) {
  std::string line;
  for (const char16_t c : source)
    if (c > 0x20 && c < 0x7F) line.push_back(static_cast<char>(c));
  return line;
}

std::optional<std::string> ReadStream(const Text& file) {
  UniqueHandle stream(::CreateFileW(StreamPath(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!stream) return std::nullopt;
  std::string text(4096, '\0');
  DWORD got = 0;
  if (!::ReadFile(stream.Get(), text.data(), static_cast<DWORD>(text.size()), &got, nullptr)) return std::nullopt;
  text.resize(got);
  return text;
}

// Whether the file's volume keeps named streams. One that does not (FAT32,
// some network shares, Wine's view of a Unix folder) would refuse the stream,
// or take "name:Zone.Identifier" for a new file beside the received one.
bool KeepsStreams(const Text& file) {
  wchar_t root[MAX_PATH + 1] = {};
  DWORD flags = 0;
  if (!::GetVolumePathNameW(W(file), root, MAX_PATH)) return true;  // unknown: the write tells
  if (!::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return true;
  return (flags & FILE_NAMED_STREAMS) != 0;
}

// 0 when written, else the system's error.
DWORD WriteStream(const Text& file, const std::string& text) {
  if (!KeepsStreams(file)) return ERROR_NOT_SUPPORTED;
  UniqueHandle stream(::CreateFileW(StreamPath(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!stream) return ::GetLastError();
  DWORD written = 0;
  if (!::WriteFile(stream.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size())
    return ::GetLastError() ? ::GetLastError() : ERROR_WRITE_FAULT;
  return 0;
}

// COM for this call, in whatever apartment the thread is in already.
class ComForCall {
 public:
  ComForCall() : joined_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComForCall() {
    if (joined_) ::CoUninitialize();
  }
  ComForCall(const ComForCall&) = delete;
  ComForCall& operator=(const ComForCall&) = delete;

 private:
  bool joined_;
};

HRESULT SaveThroughAttachmentServices(const Text& file) {
  ComPtr<IAttachmentExecute> services;
  HRESULT hr = ::CoCreateInstance(CLSID_AttachmentServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAttachmentExecute,
                                  reinterpret_cast<void**>(services.Receive()));
  if (FAILED(hr) || !services) return FAILED(hr) ? hr : E_NOINTERFACE;
  services->SetClientGuid(kAttachmentClient);
  if (FAILED(hr = services->SetLocalPath(W(file)))) return hr;
  if (FAILED(hr = services->SetSource(kInternet))) return hr;
  return services->Save();
}

}  // namespace

FileMark Win32FileOrigin::MarkFromInternet(const Text& file, const Text& source) {
  if (!IsFile(file)) return {FileMarkOutcome::NotMarked, ERROR_FILE_NOT_FOUND};
  const std::string referrer = "ReferrerUrl=" + SourceLine(source) + "\r\n";
  const ComForCall com;
  const HRESULT saved = SaveThroughAttachmentServices(file);
  // The scanner the services ran may have taken the file away.
  if (!IsFile(file)) return {FileMarkOutcome::Removed, 0};
  if (SUCCEEDED(saved)) {
    // The services wrote the zone their policy asks for (or, by an
    // administrator's choice, none); where they wrote one, the chat is added.
    if (auto stream = ReadStream(file); stream && stream->find("ZoneId=") != std::string::npos &&
                                        stream->find("ReferrerUrl=") == std::string::npos) {
      if (!stream->empty() && stream->back() != '\n') *stream += "\r\n";
      WriteStream(file, *stream + referrer);
    }
    return {FileMarkOutcome::Marked, 0};
  }
  const DWORD error = WriteStream(file, "[ZoneTransfer]\r\nZoneId=3\r\n" + referrer + "HostUrl=about:internet\r\n");
  if (error == 0) return {FileMarkOutcome::Marked, 0};
  return {FileMarkOutcome::NotMarked, static_cast<std::uint32_t>(error)};
}

}  // namespace quorvel::win32
