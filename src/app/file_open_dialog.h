#pragma once
// The file-open dialog: Qt's widget file dialog as a modal window of its own over the main
// window. No widget exists before the first call.

class QFileDialog;
class QWindow;

namespace pagix::app {

// Makes the dialog for one existing file with the filter "PDF 문서 (*.pdf)" (any letter case
// of "pdf" passes it), centred over `owner`, in the colours of `owner`'s palette, modal for
// the whole application; it is not shown yet. nullptr when the process has no widget
// application to make it with: the caller takes that as a cancel.
QFileDialog* make_file_open_dialog(QWindow& owner);

}  // namespace pagix::app
