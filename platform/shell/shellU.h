#pragma once
// The shell's "Open" action on a link, and the guard that decides which links
// the dialogs may hand to it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvirak {

// Hands a link to the shell, which opens it with the user's program for it
// (web browser, mail program). Whether that worked is not reported.
class TshellOpener {
public:
    virtual ~TshellOpener() = default;
    virtual void open(const std::u16string& link) = 0;
};

// Records what it is asked to open and opens nothing.
class TrecordingShellOpener final : public TshellOpener {
public:
    void open(const std::u16string& link) override { links.push_back(link); }
    const std::vector<std::u16string>& opened() const { return links; }

private:
    std::vector<std::u16string> links;
};

// The platform's opener: ShellExecuteW with the verb "Open" on Windows; on
// Linux xdg-open, detached, where a desktop is present (DISPLAY or
// WAYLAND_DISPLAY set), else nothing.
std::unique_ptr<TshellOpener> createPlatformShellOpener();

// The longest link handed to the shell, in code units.
inline constexpr std::size_t maximumLinkLength = 2083;

// A link that may be opened: "http://" or "https://" (the scheme in any case)
// with a host; or "mailto:" followed by ownMailAddress (the address compared
// without regard to ASCII case; nothing when it is empty). Blanks (Unicode's
// white space), control characters (C0, C1, the bidirectional controls and
// the byte-order mark), quotes and angle brackets are refused anywhere, and so
// is anything longer than maximumLinkLength. Everything else (file paths, file:,
// javascript:, program names, the empty link) is not.
bool isOpenableLink(std::u16string_view link, std::u16string_view ownMailAddress);

// The dialogs' way to the shell: opens the links that isOpenableLink allows
// and drops every other one without a word.
class TlinkOpener {
public:
    TlinkOpener(TshellOpener& shell, std::u16string ownMailAddress)
        : shell(shell), ownMailAddress(std::move(ownMailAddress)) {}

    // Whether the link was handed to the shell.
    bool open(std::u16string_view link) const;

private:
    TshellOpener& shell;
    std::u16string ownMailAddress;
};

} // namespace tolvirak
