#pragma once
// Fields that take part in a form's validation and settings storage. A form
// that wants to validate, store or restore its fields asks each of them.
#include "IniFile.h"

namespace vornal {

// Settings live in this section, under the control's object name.
inline const QString ValidatedSettingsSection = QStringLiteral("MainSettings");

class IValidatedControl {
public:
    virtual ~IValidatedControl() = default;
    // 0 when valid, else an error code; Silent shows no message.
    virtual int Validate(bool Silent) = 0;
    virtual void SaveSettings(IniFile& Ini) = 0;
    // A missing key or a value of the wrong kind keeps the current state.
    virtual void LoadSettings(IniFile& Ini) = 0;
    virtual void ClearError() = 0;
};

} // namespace vornal
