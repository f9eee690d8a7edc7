/*
 * Decodes a PNG compiled into the program into a bitmap, registering the toolkit's PNG handler the
 * first time it is needed; a missing or undecodable resource gives wxNullBitmap.
 */
#include "twVNImages.h"

#include "twVNResources.h"

#include <wx/image.h>
#include <wx/mstream.h>

wxBitmap ShellBitmap(std::string_view name) {
    const twEmbeddedFile* file = FindShellResource(name);
    if (file == nullptr)
        return wxNullBitmap;
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(file->data, file->size);
    const wxImage image(stream, wxBITMAP_TYPE_PNG);
    return image.IsOk() ? wxBitmap(image) : wxNullBitmap;
}
