#include "core/app/Menus.h"

#include "core/base/Product.h"
#include "core/base/Translation.h"

#include <utility>

namespace corvala::Menus {

namespace {

MenuItem item(std::string title, std::string action, std::string key = {}, std::uint8_t modifiers = 0)
{
    // A key without explicit modifiers means Command alone.
    if (!key.empty() && !modifiers)
        modifiers = Command;
    return MenuItem { MenuItem::Kind::Action, std::move(title), std::move(action), std::move(key), modifiers, nullptr };
}

// Leaves out the items a Linux desktop has no counterpart for, and with them
// any separator that would then stand at an end or beside another.
void keepLinuxItems(Menu& menu)
{
    std::vector<MenuItem> kept;
    for (auto& item : menu.items) {
        if (item.kind == MenuItem::Kind::Action && !hasLinuxCounterpart(item.action))
            continue;
        if (item.kind == MenuItem::Kind::Separator && (kept.empty() || kept.back().kind == MenuItem::Kind::Separator))
            continue;
        kept.push_back(std::move(item));
    }
    if (!kept.empty() && kept.back().kind == MenuItem::Kind::Separator)
        kept.pop_back();
    menu.items = std::move(kept);
}

MenuItem carrying(Menu menu)
{
    keepLinuxItems(menu);
    MenuItem top { MenuItem::Kind::Submenu, menu.title };
    top.submenu = std::make_shared<const Menu>(std::move(menu));
    return top;
}

} // namespace

Menu build(bool offline)
{
    const std::string name = Product::name();
    Menu main;

    Menu application { name };
    application.items.push_back(item(fill(tr("About {1}"), { name }), "showAbout"));
    application.items.push_back(MenuItem::separator());
    application.items.push_back(item(tr("Settings\u2026"), "showSettings", ",", Command));
    application.items.push_back(MenuItem::separator());
    application.items.push_back(carrying(Menu { tr("Services"), Menu::Role::Services }));
    application.items.push_back(MenuItem::separator());
    application.items.push_back(item(fill(tr("Hide {1}"), { name }), "hide", "h", Command));
    application.items.push_back(item(tr("Hide Others"), "hideOtherApplications", "h", Option | Command));
    application.items.push_back(item(tr("Show All"), "unhideAllApplications"));
    application.items.push_back(MenuItem::separator());
    application.items.push_back(item(fill(tr("Quit {1}"), { name }), "terminate", "q", Command));
    main.items.push_back(carrying(std::move(application)));

    Menu file { tr("File") };
    file.items.push_back(item(tr("New Window"), "newWindow", "n", Command));
    file.items.push_back(MenuItem::separator());
    file.items.push_back(item(tr("Open in Browser"), "openInBrowser"));
    if (offline) {
        file.items.push_back(item(tr("Copy Network Address"), "copyNetworkAddress"));
        file.items.push_back(MenuItem::separator());
        file.items.push_back(item(tr("Open Backups Folder"), "showBackups"));
        file.items.push_back(item(tr("Open Logs Folder"), "showLogs"));
    }
    file.items.push_back(MenuItem::separator());
    file.items.push_back(item(tr("Close Window"), "performClose", "w", Command));
    file.items.push_back(item(tr("Print\u2026"), "printPage", "p", Command));
    main.items.push_back(carrying(std::move(file)));

    Menu edit { tr("Edit") };
    edit.items.push_back(item(tr("Undo"), "undo", "z", Command));
    edit.items.push_back(item(tr("Redo"), "redo", "z", Shift | Command));
    edit.items.push_back(MenuItem::separator());
    edit.items.push_back(item(tr("Cut"), "cut", "x", Command));
    edit.items.push_back(item(tr("Copy"), "copy", "c", Command));
    edit.items.push_back(item(tr("Paste"), "paste", "v", Command));
    edit.items.push_back(item(tr("Paste and Match Style"), "pasteAsPlainText", "v", Option | Shift | Command));
    edit.items.push_back(item(tr("Delete"), "delete"));
    edit.items.push_back(item(tr("Select All"), "selectAll", "a", Command));
    edit.items.push_back(MenuItem::separator());
    edit.items.push_back(item(tr("Find\u2026"), "find", "f", Command));
    edit.items.push_back(item(tr("Find Next"), "findNext", "g", Command));
    edit.items.push_back(item(tr("Find Previous"), "findPrevious", "g", Shift | Command));
    main.items.push_back(carrying(std::move(edit)));

    Menu view { tr("View") };
    view.items.push_back(item(tr("Reload Page"), "reloadPage", "r", Command));
    view.items.push_back(MenuItem::separator());
    view.items.push_back(item(tr("Actual Size"), "actualSize", "0", Command));
    view.items.push_back(item(tr("Zoom In"), "zoomIn", "+", Command));
    view.items.push_back(item(tr("Zoom Out"), "zoomOut", "-", Command));
    view.items.push_back(MenuItem::separator());
    view.items.push_back(item(fullScreenTitle(false), "toggleFullScreen", "f", Control | Command));
    main.items.push_back(carrying(std::move(view)));

    Menu go { tr("Go") };
    go.items.push_back(item(tr("Back"), "goBack", "[", Command));
    go.items.push_back(item(tr("Forward"), "goForward", "]", Command));
    go.items.push_back(item(tr("Home"), "goHome", "h", Shift | Command));
    main.items.push_back(carrying(std::move(go)));

    Menu window { tr("Window"), Menu::Role::Windows };
    window.items.push_back(item(tr("Minimize"), "performMiniaturize", "m", Command));
    window.items.push_back(item(tr("Maximize"), "performZoom"));
    window.items.push_back(MenuItem::separator());
    window.items.push_back(item(tr("Downloads"), "showDownloads", "y", Shift | Command));
    window.items.push_back(MenuItem::separator());
    window.items.push_back(item(tr("Bring All to Front"), "arrangeInFront"));
    main.items.push_back(carrying(std::move(window)));

    // The help item's title stays "Corvala" whatever the build names the product.
    Menu help { tr("Help"), Menu::Role::Help };
    help.items.push_back(item(tr("Corvala Documentation"), "openDocumentation"));
    if (offline)
        help.items.push_back(item(tr("Open Data Folder"), "showDataFolder"));
    main.items.push_back(carrying(std::move(help)));

    return main;
}

std::string fullScreenTitle(bool fullScreen)
{
    return fullScreen ? tr("Exit Full Screen") : tr("Enter Full Screen");
}

bool hasLinuxCounterpart(std::string_view action)
{
    return action != "hide" && action != "hideOtherApplications" && action != "unhideAllApplications";
}

} // namespace corvala::Menus
