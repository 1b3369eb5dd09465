// A workbench: the session, its settings-page host and its command language, built together.
#include "Workbench.h"

namespace testbed {

Workbench::Workbench(SessionOptions options) : session_(std::move(options)) {
    ui::AddPageCommands(language_, page_);
}

}  // namespace testbed
