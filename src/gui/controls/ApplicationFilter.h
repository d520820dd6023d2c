// An event filter of the whole application: installed on it for as long as the object lives
// (when there is an application), so every window's events pass through `eventFilter`.
#pragma once

#include <QCoreApplication>
#include <QObject>

namespace kv {

class ApplicationFilter : public QObject {
    Q_OBJECT
protected:
    explicit ApplicationFilter(QObject* parent = nullptr) : QObject(parent)
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~ApplicationFilter() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
};

} // namespace kv
