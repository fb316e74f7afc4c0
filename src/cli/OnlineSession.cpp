#include "OnlineSession.h"

#include "link/Settings.h"

#include <QTimer>

#include <iostream>

namespace dm::cli {

OnlineSession::OnlineSession(const Context& ctx)
    : ctx_(ctx)
{
    TaskOptions o;
    o.lang = ctx.lang;
    if (!ctx.tcp.isEmpty()) {
        const qsizetype colon = ctx.tcp.lastIndexOf(QLatin1Char(0x3a));
        o.medium = TaskOptions::Medium::Tcp;
        o.host = colon > 0 ? ctx.tcp.left(colon) : ctx.tcp;
        bool ok = true;
        o.port = colon > 0 ? ctx.tcp.mid(colon + 1).toUShort(&ok) : quint16(8982);
        if (!ok || o.port == 0)
            setupError_ = QStringLiteral("--tcp takes HOST[:PORT]");
        o.directLink = true;
        if (ctx.key.size() != 16)
            setupError_ = QStringLiteral("--tcp needs the panel's TCP/IP key: --key KEY16 (16 characters)");
        for (int i = 0; i < 16 && i < ctx.key.size(); ++i)
            o.linkKey[static_cast<std::size_t>(i)] = static_cast<uint8_t>(ctx.key.at(i).toLatin1());
        Settings settings(ctx.configPath.isEmpty() ? Settings::defaultPath() : ctx.configPath);
        o.linkIv = settings.linkIv();
        o.tcpReadTimeoutMs = 0;
    } else if (!ctx.port.isEmpty()) {
        o.medium = TaskOptions::Medium::Serial;
        o.portName = ctx.port;
    } else {
        setupError_ = QStringLiteral("no panel given: use --port DEVICE or --tcp HOST[:PORT]");
    }
    task_ = std::make_unique<Komunikacja>(o);

    connect(task_.get(), &Komunikacja::message, this, [this](const QString& text, Beep beep, bool) {
        if (text.isEmpty())
            return;
        lastMessage_ = text;
        std::cerr << (beep == Beep::Error ? "! " : "  ") << text.toStdString() << '\n';
    });
    connect(task_.get(), &Komunikacja::connected, this, [this](const SessionFacts& f) {
        facts_ = f;
        connected_ = true;
    });
    connect(task_.get(), &Komunikacja::linkLost, this, [this] { connected_ = false; });
    connect(task_.get(), &Komunikacja::finished, this, [this] { ended_ = true; });
    connect(task_.get(), &Komunikacja::requestDone, this, [this](int code, int result) { done_ = {code, result}; });
    connect(task_.get(), &Komunikacja::statusDecoded, this,
            [this](const PanelStatus& s, const QString&) { status_ = s; });
    connect(task_.get(), &Komunikacja::configurationRead, this, [this](const ConfigDatabase& d) { image_ = d; });
    connect(task_.get(), &Komunikacja::eventsRead, this,
            [this](const QByteArray& records, int count) { events_ = EventsRead{records, count}; });
}

std::unique_ptr<OnlineSession> OnlineSession::open(const Context& ctx)
{
    auto s = std::make_unique<OnlineSession>(ctx);
    if (!s->setupError().isEmpty()) {
        printError(s->setupError().toStdString());
        return nullptr;
    }
    if (!s->connectToPanel(ctx.waitSeconds * 1000)) {
        printError("no answer from the panel (" + (ctx.tcp.isEmpty() ? ctx.port : ctx.tcp).toStdString() + ")");
        return nullptr;
    }
    return s;
}

OnlineSession::~OnlineSession()
{
    if (task_)
        task_->stop();
}

bool OnlineSession::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || ended_)
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    tick.start();
    if (!done() && !ended_)
        loop.exec();
    return done();
}

bool OnlineSession::connectToPanel(int timeoutMs)
{
    if (!setupError_.isEmpty())
        return false;
    task_->start();
    return waitFor([this] { return connected_; }, timeoutMs);
}

std::optional<int> OnlineSession::run(Request r, int timeoutMs)
{
    const int code = r.code;
    done_.reset();
    // Let a status poll already under way finish first: results are matched by code.
    task_->queue().clear();
    task_->queue().post(std::move(r));
    if (!waitFor([&] { return done_ && done_->first == code; }, timeoutMs))
        return std::nullopt;
    return done_->second;
}

std::optional<PanelStatus> OnlineSession::nextStatus(int timeoutMs)
{
    status_.reset();
    if (!waitFor([this] { return status_.has_value(); }, timeoutMs))
        return std::nullopt;
    return status_;
}

} // namespace dm::cli
