// A session with its page: the session, its settings-page host and its command language,
// built together.
#include "SessionWithPage.h"

#include "../script/CommandFamilies.h"

namespace testbed::ui {

SessionWithPage::SessionWithPage(SessionOptions options) : session_(std::move(options)) {
    AddPageCommands(language_, page_);
    ClaimLibrariesWhenParsed(language_, session_);
}

}  // namespace testbed::ui
