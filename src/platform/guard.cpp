#include "platform/guard.h"

#include "platform/failure.h"
#include "platform/prompts.h"

bool guarded(QWidget* parent, const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const Failure& failure) {
        prompts().showError(parent, failure.text());
    } catch (const std::bad_alloc&) {
        // Its what() names no command and no file.
        prompts().showError(parent, QStringLiteral("Not enough memory to finish the command."));
    } catch (const std::exception& error) {
        prompts().showError(parent, QString::fromLocal8Bit(error.what()));
    }
    return false;
}
