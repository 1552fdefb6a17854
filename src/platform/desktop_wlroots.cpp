#include "platform/desktop_backends.h"

namespace platform {

std::unique_ptr<DesktopBackend> CreateSwayBackend() { return nullptr; }

std::unique_ptr<DesktopBackend> CreateWlrootsBackend() { return nullptr; }

} // namespace platform
