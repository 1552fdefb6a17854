#include "platform/desktop_backends.h"

namespace platform {

std::unique_ptr<DesktopBackend> CreateKdeBackend() { return nullptr; }

} // namespace platform
