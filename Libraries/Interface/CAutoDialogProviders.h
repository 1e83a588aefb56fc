#pragma once
// The three services a dialog registry is given by the program: images by name, a log for script
// errors and the texts of text identifiers. They stand apart from the registry so that the
// prototypes, which receive them when they build widgets, need not know the registry.
#include "KyBase/KyGeometry.h"
#include "KyBase/b_s.h"

class IKyImage2;

class CAutoDialogProviders {
public:
    class IImageLoader {
    public:
        virtual ~IImageLoader() = default;
        // A new image owned by the caller for the name, with the control's size as a hint; or null.
        virtual IKyImage2* GetImage(const char* name, const CKyPoint& size) = 0;
    };
    class ILogError {
    public:
        virtual ~ILogError() = default;
        // Records one message.
        virtual void LogError(const char* text) = 0;
    };
    class ITextLoader {
    public:
        virtual ~ITextLoader() = default;
        // Replaces a text identifier by its text in place; true when it replaced.
        virtual bool LoadText(b_s& text) = 0;
    };
};
