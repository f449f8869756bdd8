/*
 * Keeps the system awake for as long as the returned object lives. A power request is tried first
 * and the calling thread's execution state second; null means that both failed.
 */
#include "platform/win32/Win32SystemPower.h"

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WinApi.h"
#include "platform/win32/WinText.h"

namespace quorvel::win32 {

namespace {

class PowerRequest final : public IAwakeRequest {
 public:
  explicit PowerRequest(UniqueHandle request) : request_(std::move(request)) {}
  // Runs before the member is destroyed, so the request is cleared while its handle is still open.
  ~PowerRequest() override { ::PowerClearRequest(request_.Get(), PowerRequestSystemRequired); }

 private:
  UniqueHandle request_;
};

class ThreadExecutionState final : public IAwakeRequest {
 public:
  // ES_CONTINUOUS alone drops the earlier requirement, for the calling thread only.
  ~ThreadExecutionState() override { ::SetThreadExecutionState(ES_CONTINUOUS); }
};

}  // namespace

std::unique_ptr<IAwakeRequest> Win32SystemPower::RequestSystemAwake(const Text& reason) {
  // The system keeps a pointer to the text only for the call.
  Text text = reason;
  REASON_CONTEXT context{};
  context.Version = POWER_REQUEST_CONTEXT_VERSION;
  context.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
  context.Reason.SimpleReasonString = const_cast<wchar_t*>(W(text));
  UniqueHandle request(::PowerCreateRequest(&context));
  if (request && ::PowerSetRequest(request.Get(), PowerRequestSystemRequired))
    return std::make_unique<PowerRequest>(std::move(request));
  // The call returns the previous state, and zero means failure.
  if (::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0)
    return std::make_unique<ThreadExecutionState>();
  return nullptr;
}

}  // namespace quorvel::win32
