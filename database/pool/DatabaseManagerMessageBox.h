#pragma once

#include <string>

namespace database {

// The failure box of the pool. The program shows it over the main window; it is called without
// the pool's lock held, so it may wait for the user.
class DatabaseManagerMessageBox {
public:
    virtual ~DatabaseManagerMessageBox() = default;
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;
};

} // namespace database
