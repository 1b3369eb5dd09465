// A workbench: the session, its settings-page host and its command language, built together.
#include "Workbench.h"

#include "../script/CommandFamilies.h"

namespace testbed {

Workbench::Workbench(SessionOptions options) : session_(std::move(options)) {
    ui::AddPageCommands(language_, page_);
    ClaimLibrariesWhenParsed(language_, session_);
}

}  // namespace testbed
