// The one exported symbol of libordovix-gui.so.
#include "widgetpart.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT GuiPart *ordovix_gui_open(int *argc, char **argv)
{
    return new WidgetPart(*argc, argv);
}

static_assert(std::is_same_v<decltype(&ordovix_gui_open), OrdovixGuiOpen>);
