// A connection to a panel for one command-line command: starts the
// communication task, waits for the panel to identify, runs requests one by
// one and reports progress on standard error.
#pragma once

#include "Cli.h"

#include "link/session/LinkTask.h"

#include <QByteArray>
#include <QEventLoop>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace dm::cli {

class OnlineSession : public QObject {
    Q_OBJECT
public:
    // A session connected to the panel the options name, or null after
    // saying on standard error why there is none.
    static std::unique_ptr<OnlineSession> open(const Context& ctx);

    explicit OnlineSession(const Context& ctx);
    ~OnlineSession() override;

    // Empty when the options name a way to reach the panel; else the problem.
    QString setupError() const { return setupError_; }

    // Starts the task and waits until the panel identified itself.
    bool connectToPanel(int timeoutMs = 20000);
    // After connectToPanel() failed: why, in words (the port or address, what
    // happened there).
    QString failureText() const;
    const SessionFacts& facts() const { return facts_; }

    // Runs one request and waits for its reply step; the result value
    // (result word, 1, or a negative value), or nullopt when the link broke
    // or the wait ran out.
    std::optional<int> run(Request r, int timeoutMs);

    // Waits for the next decoded status record.
    std::optional<PanelStatus> nextStatus(int timeoutMs = 10000);

    std::optional<ConfigDatabase> lastImage() const { return image_; }
    // The last event read: the store's bytes and the number of valid records.
    struct EventsRead {
        QByteArray records;
        int count = 0;
    };
    const std::optional<EventsRead>& lastEvents() const { return events_; }
    // The data the last request with this code received (the module list, ...);
    // empty when none arrived in this session.
    QByteArray lastData(int code) const { return data_.value(code); }
    LinkTask& task() { return *task_; }

private:
    bool waitFor(const std::function<bool()>& done, int timeoutMs);

    const Context& ctx_;
    QString setupError_;
    std::unique_ptr<LinkTask> task_;
    SessionFacts facts_;
    bool connected_ = false;
    bool ended_ = false;
    std::optional<std::pair<int, int>> done_;
    std::optional<PanelStatus> status_;
    std::optional<ConfigDatabase> image_;
    std::optional<EventsRead> events_;
    QHash<int, QByteArray> data_;
    QString where_;       // the port or HOST:PORT, for messages
    QString lastError_;   // the last error the task reported
    QString lastProblem_; // the last reason a connection attempt failed
};

} // namespace dm::cli
