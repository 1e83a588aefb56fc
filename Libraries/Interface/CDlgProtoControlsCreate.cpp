#include "Interface/CDlgProtoControls.h"

// The widgets come with the control classes; until then a prototype makes none.
CInterface* CDlgProtoButtonImage::CreateInterf(CDialogInterf* dialog, CAutoDialog::IImageLoader* imageLoader,
                                               CAutoDialog::ILogError* errorLog,
                                               CAutoDialog::ITextLoader* textLoader) {
    return CDlgPrototype::CreateInterf(dialog, imageLoader, errorLog, textLoader);
}
CInterface* CDlgProtoButtonSD::CreateInterf(CDialogInterf* dialog, CAutoDialog::IImageLoader* imageLoader,
                                            CAutoDialog::ILogError* errorLog,
                                            CAutoDialog::ITextLoader* textLoader) {
    return CDlgPrototype::CreateInterf(dialog, imageLoader, errorLog, textLoader);
}
CInterface* CDlgProtoEdit::CreateInterf(CDialogInterf* dialog, CAutoDialog::IImageLoader* imageLoader,
                                        CAutoDialog::ILogError* errorLog,
                                        CAutoDialog::ITextLoader* textLoader) {
    return CDlgPrototype::CreateInterf(dialog, imageLoader, errorLog, textLoader);
}
CInterface* CDlgProtoListPicture::CreateInterf(CDialogInterf* dialog, CAutoDialog::IImageLoader* imageLoader,
                                               CAutoDialog::ILogError* errorLog,
                                               CAutoDialog::ITextLoader* textLoader) {
    return CDlgPrototype::CreateInterf(dialog, imageLoader, errorLog, textLoader);
}
CInterface* CDlgProtoListText::CreateInterf(CDialogInterf* dialog, CAutoDialog::IImageLoader* imageLoader,
                                            CAutoDialog::ILogError* errorLog,
                                            CAutoDialog::ITextLoader* textLoader) {
    return CDlgPrototype::CreateInterf(dialog, imageLoader, errorLog, textLoader);
}
CInterface* CDlgProtoPicture::CreateInterf(CDialogInterf* dialog, CAutoDialog::IImageLoader* imageLoader,
                                           CAutoDialog::ILogError* errorLog,
                                           CAutoDialog::ITextLoader* textLoader) {
    return CDlgPrototype::CreateInterf(dialog, imageLoader, errorLog, textLoader);
}
CInterface* CDlgProtoRadio::CreateInterf(CDialogInterf* dialog, CAutoDialog::IImageLoader* imageLoader,
                                         CAutoDialog::ILogError* errorLog,
                                         CAutoDialog::ITextLoader* textLoader) {
    return CDlgPrototype::CreateInterf(dialog, imageLoader, errorLog, textLoader);
}
CInterface* CDlgProtoScroll::CreateInterf(CDialogInterf* dialog, CAutoDialog::IImageLoader* imageLoader,
                                          CAutoDialog::ILogError* errorLog,
                                          CAutoDialog::ITextLoader* textLoader) {
    return CDlgPrototype::CreateInterf(dialog, imageLoader, errorLog, textLoader);
}
CInterface* CDlgProtoSpin::CreateInterf(CDialogInterf* dialog, CAutoDialog::IImageLoader* imageLoader,
                                        CAutoDialog::ILogError* errorLog,
                                        CAutoDialog::ITextLoader* textLoader) {
    return CDlgPrototype::CreateInterf(dialog, imageLoader, errorLog, textLoader);
}
CInterface* CDlgProtoText::CreateInterf(CDialogInterf* dialog, CAutoDialog::IImageLoader* imageLoader,
                                        CAutoDialog::ILogError* errorLog,
                                        CAutoDialog::ITextLoader* textLoader) {
    return CDlgPrototype::CreateInterf(dialog, imageLoader, errorLog, textLoader);
}
CInterface* CDlgProtoToggleImage::CreateInterf(CDialogInterf* dialog, CAutoDialog::IImageLoader* imageLoader,
                                               CAutoDialog::ILogError* errorLog,
                                               CAutoDialog::ITextLoader* textLoader) {
    return CDlgPrototype::CreateInterf(dialog, imageLoader, errorLog, textLoader);
}
CInterface* CDlgProtoToggleSD::CreateInterf(CDialogInterf* dialog, CAutoDialog::IImageLoader* imageLoader,
                                            CAutoDialog::ILogError* errorLog,
                                            CAutoDialog::ITextLoader* textLoader) {
    return CDlgPrototype::CreateInterf(dialog, imageLoader, errorLog, textLoader);
}
