/*
 * Turns a selector's settings into a DialogRequest. Multiple selection applies only to opening,
 * and the preselected type comes first, followed by the other types in their own order without it.
 */
#include "FileDialog.h"

#include "FileSelector.h"

namespace lumigui {

DialogRequest dialogRequestFor(const CNewFileSelector& selector) {
    DialogRequest r;
    r.save = selector.getStyle() == CNewFileSelector::kSelectSaveFile;
    r.multiple = !r.save && selector.getAllowMultiFileSelection();
    r.title = selector.getTitle();
    r.defaultSaveName = selector.getDefaultSaveName();
    r.initialDirectory = selector.getInitialDirectory();
    const auto& extensions = selector.getFileExtensions();
    const int32_t preferred = selector.getDefaultExtensionIndex();
    // With extensions txt, wav, mid and index 1, types become wav, txt, mid and the default
    // extension is wav; -1 keeps the list order.
    if (preferred >= 0) {
        const CFileExtension& e = extensions[static_cast<size_t>(preferred)];
        r.types.push_back({e.getDescription(), e.getExtension()});
        r.defaultExtension = e.getExtension();
    }
    for (size_t i = 0; i < extensions.size(); ++i)
        if (static_cast<int32_t>(i) != preferred)
            r.types.push_back({extensions[i].getDescription(), extensions[i].getExtension()});
    return r;
}

} // namespace lumigui
