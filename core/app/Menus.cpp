#include "core/app/Menus.h"

#include "core/base/Product.h"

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

MenuItem carrying(Menu menu)
{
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
    application.items.push_back(item("About " + name, "showAbout"));
    application.items.push_back(MenuItem::separator());
    application.items.push_back(item("Settings\u2026", "showSettings", ",", Command));
    application.items.push_back(MenuItem::separator());
    application.items.push_back(carrying(Menu { "Services", Menu::Role::Services }));
    application.items.push_back(MenuItem::separator());
    application.items.push_back(item("Hide " + name, "hide", "h", Command));
    application.items.push_back(item("Hide Others", "hideOtherApplications", "h", Option | Command));
    application.items.push_back(item("Show All", "unhideAllApplications"));
    application.items.push_back(MenuItem::separator());
    application.items.push_back(item("Quit " + name, "terminate", "q", Command));
    main.items.push_back(carrying(std::move(application)));

    Menu file { "File" };
    file.items.push_back(item("Open in Browser", "openInBrowser"));
    if (offline) {
        file.items.push_back(item("Copy Network Address", "copyNetworkAddress"));
        file.items.push_back(MenuItem::separator());
        file.items.push_back(item("Show Backups in Finder", "showBackups"));
        file.items.push_back(item("Show Logs in Finder", "showLogs"));
    }
    file.items.push_back(MenuItem::separator());
    file.items.push_back(item("Close Window", "performClose", "w", Command));
    file.items.push_back(item("Print\u2026", "printPage", "p", Command));
    main.items.push_back(carrying(std::move(file)));

    Menu edit { "Edit" };
    edit.items.push_back(item("Undo", "undo", "z", Command));
    edit.items.push_back(item("Redo", "redo", "z", Shift | Command));
    edit.items.push_back(MenuItem::separator());
    edit.items.push_back(item("Cut", "cut", "x", Command));
    edit.items.push_back(item("Copy", "copy", "c", Command));
    edit.items.push_back(item("Paste", "paste", "v", Command));
    edit.items.push_back(item("Paste and Match Style", "pasteAsPlainText", "v", Option | Shift | Command));
    edit.items.push_back(item("Delete", "delete"));
    edit.items.push_back(item("Select All", "selectAll", "a", Command));
    main.items.push_back(carrying(std::move(edit)));

    Menu view { "View" };
    view.items.push_back(item("Reload Page", "reloadPage", "r", Command));
    view.items.push_back(MenuItem::separator());
    view.items.push_back(item("Actual Size", "actualSize", "0", Command));
    view.items.push_back(item("Zoom In", "zoomIn", "+", Command));
    view.items.push_back(item("Zoom Out", "zoomOut", "-", Command));
    view.items.push_back(MenuItem::separator());
    view.items.push_back(item("Enter Full Screen", "toggleFullScreen", "f", Control | Command));
    main.items.push_back(carrying(std::move(view)));

    Menu go { "Go" };
    go.items.push_back(item("Back", "goBack", "[", Command));
    go.items.push_back(item("Forward", "goForward", "]", Command));
    go.items.push_back(item("Home", "goHome", "h", Shift | Command));
    main.items.push_back(carrying(std::move(go)));

    Menu window { "Window", Menu::Role::Windows };
    window.items.push_back(item("Minimize", "performMiniaturize", "m", Command));
    window.items.push_back(item("Zoom", "performZoom"));
    window.items.push_back(MenuItem::separator());
    window.items.push_back(item("Bring All to Front", "arrangeInFront"));
    main.items.push_back(carrying(std::move(window)));

    // The help item's title stays "Corvala" whatever the build names the product.
    Menu help { "Help", Menu::Role::Help };
    help.items.push_back(item("Corvala Documentation", "openDocumentation"));
    if (offline)
        help.items.push_back(item("Show Data Folder in Finder", "showDataFolder"));
    main.items.push_back(carrying(std::move(help)));

    return main;
}

bool hasLinuxCounterpart(std::string_view action)
{
    return action != "hide" && action != "hideOtherApplications" && action != "unhideAllApplications";
}

} // namespace corvala::Menus
