/*
 * Draws the main window's status bar and keeps its parts in step. Messages go to a label that
 * elides long text; StatusBar tracks whether the shown text is an error, so passing texts, task
 * reports and clicks know whether to leave it standing. Three timers share the bar: one clears
 * passing messages, one polls the progress source, one blinks the connection ball. Whenever the
 * bar is resized or relaid out, or a mark beside the facts is shown or hidden, the event filter
 * calls fitFields, which hides whichever panel facts no longer fit.
 */
#include "app/shell/StatusBar.h"

#include "app/shell/UiText.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>

namespace dm::app {

namespace {

// The status line: a long message is cut with "…" (the whole text is its
// tooltip) instead of widening the window; a click dismisses it.
class StatusLine : public QLabel {
public:
    // Set by the owner; called after the normal release handling when set, and skipped while
    // empty.
    std::function<void()> clicked;

    // The width comes from minimumWidth() rather than from the text, so a long message does not
    // force the bar wider and is elided in paintEvent instead.
    QSize minimumSizeHint() const override { return {minimumWidth(), QLabel::minimumSizeHint().height()}; }

protected:
    // Replaces QLabel's painting so the text is cut to the contents width; the full text stays in
    // the label and its tooltip.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        style()->drawItemText(&p, r, static_cast<int>(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLabel::mouseReleaseEvent(e);
        if (clicked)
            clicked();
    }
};

// The dimmed colour is the ball's other blink phase; Off, and any value not listed, falls through
// to gray.
QColor lampColor(Lamp lamp, bool bright)
{
    switch (lamp) {
    case Lamp::Connected: return bright ? QColor(0x2e, 0x7d, 0x32) : QColor(0x81, 0xc7, 0x84);
    case Lamp::Waiting: return bright ? QColor(0xf9, 0xa8, 0x25) : QColor(0xff, 0xe0, 0x82);
    case Lamp::Off: break;
    }
    return Qt::gray;
}

} // namespace

// Draws onto a transparent 32×32 pixmap, with an outline darker than the fill and a 5-pixel margin
// on each side.
QIcon dotIcon(const QColor& c)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.darker(140), 2));
    p.setBrush(c);
    p.drawEllipse(QRectF(5, 5, 22, 22));
    return QIcon(pm);
}

QIcon lampIcon(Lamp lamp, bool bright) { return dotIcon(lampColor(lamp, bright)); }

void beep(Beep kind)
{
    // Every kind except None makes the same system sound.
    if (kind != Beep::None)
        QApplication::beep();
}

StatusBar::StatusBar(int messageClearMs, QWidget* parent) : QStatusBar(parent)
{
    // The label is created without a parent; addWidget below puts it into the bar, which then owns
    // it.
    auto* line = new StatusLine;
    // Captures this; the label lives inside the bar, so the callback cannot outlive it.
    line->clicked = [this] {
        // A click puts a standing error away.
        if (error_)
            setText(QString());
    };
    messageLabel_ = line;
    messageLabel_->setObjectName(QStringLiteral("statusMessage"));
    messageLabel_->setTextFormat(Qt::PlainText);
    messageLabel_->setMinimumWidth(160);
    progress_ = new QProgressBar;
    progress_->setRange(0, 100);
    progress_->setMaximumWidth(160);
    progress_->setTextVisible(true);
    progress_->setAlignment(Qt::AlignCenter);
    progress_->hide();
    ballLabel_ = new QLabel;
    ballLabel_->hide();
    versionsLabel_ = new QLabel;
    boardLabel_ = new QLabel;
    modemLabel_ = new QLabel;
    languageLabel_ = new QLabel;
    serviceLabel_ = new QLabel;
    serviceLabel_->setStyleSheet(QStringLiteral("QLabel{color:#b71c1c;font-weight:bold;}"));
    serviceLabel_->hide();
    usbLabel_ = new QLabel;
    usbLabel_->setObjectName(QStringLiteral("usbIcon"));
    usbLabel_->setTextFormat(Qt::PlainText);
    usbLabel_->setText(QStringLiteral("USB"));
    usbLabel_->setStyleSheet(QStringLiteral("QLabel{color:#1565c0;font-weight:bold;}"));
    usbLabel_->hide();
    lanLabel_ = new QLabel;
    lanLabel_->setObjectName(QStringLiteral("lanLabel"));
    lanLabel_->hide();
    for (QLabel* l : {versionsLabel_, boardLabel_, modemLabel_, languageLabel_, lanLabel_})
        l->setTextFormat(Qt::PlainText);
    addWidget(messageLabel_, 1);
    addPermanentWidget(progress_);
    addPermanentWidget(usbLabel_);
    addPermanentWidget(lanLabel_);
    addPermanentWidget(serviceLabel_);
    addPermanentWidget(ballLabel_);
    addPermanentWidget(versionsLabel_);
    addPermanentWidget(boardLabel_);
    addPermanentWidget(modemLabel_);
    addPermanentWidget(languageLabel_);
    // The bar itself and the marks whose visibility comes and goes are watched; the fact labels
    // are not, because fitFields sets them itself.
    installEventFilter(this);
    for (QWidget* w : std::initializer_list<QWidget*>{progress_, usbLabel_, lanLabel_, serviceLabel_, ballLabel_})
        w->installEventFilter(this);

    clearTimer_.setInterval(messageClearMs);
    clearTimer_.setSingleShot(true);
    // A passing message is cleared only if no error has replaced it in the meantime.
    connect(&clearTimer_, &QTimer::timeout, this, [this] {
        if (!error_)
            messageLabel_->clear();
    });
    progressTimer_.setInterval(50);
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        // While busy the range is 0..0, so the maximum is 0 and polling is skipped.
        if (percent_ && progress_->maximum() > 0)
            progress_->setValue(percent_());
    });
    ballTimer_.setInterval(500);
    connect(&ballTimer_, &QTimer::timeout, this, &StatusBar::ballTick);
}

QString StatusBar::text() const { return messageLabel_->text(); }

void StatusBar::setText(const QString& text, bool transient)
{
    // Any new text ends the error state and restores the default colour; showError sets both again
    // afterwards.
    error_ = false;
    messageLabel_->setPalette(QPalette());
    messageLabel_->setText(text);
    messageLabel_->setToolTip(text);
    if (transient)
        clearTimer_.start();
    else
        clearTimer_.stop(); // a timer left from an earlier text must not clear this one
}

void StatusBar::showError(const QString& text)
{
    // Must come before error_ is set, because setText clears it; the text is not passing, so the
    // clear timer is also stopped.
    setText(text);
    error_ = true;
    QPalette pal = messageLabel_->palette();
    pal.setColor(QPalette::WindowText, QColor(0xb7, 0x1c, 0x1c));
    messageLabel_->setPalette(pal);
}

void StatusBar::showReport(const QString& text, Beep b)
{
    if (b == Beep::Error)
        showError(text);
    else if (!(error_ && b == Beep::None)) // a plain notice ("Rozłączony") leaves the reason standing
        setText(text, true);
}

void StatusBar::setProgressMode(ProgressMode m)
{
    if (m == ProgressMode::Off) {
        progressTimer_.stop();
        progress_->hide();
        return;
    }
    // A wait of unknown length shows a busy bar, a transfer its share.
    if (m == ProgressMode::Busy) {
        // A 0..0 range makes the bar show an indeterminate busy animation.
        progress_->setRange(0, 0);
    } else {
        progress_->setRange(0, 100);
        progress_->setValue(percent_ ? percent_() : 0);
    }
    // Receiving gets one chunk colour; every other shown mode gets the other.
    progress_->setStyleSheet(m == ProgressMode::Receiving ? QStringLiteral("QProgressBar::chunk{background:#2e7d32;}")
                                                          : QStringLiteral("QProgressBar::chunk{background:#c62828;}"));
    progress_->show();
    progressTimer_.start();
}

void StatusBar::setLamp(Lamp lamp)
{
    lamp_ = lamp;
    if (lamp == Lamp::Off) {
        ballTimer_.stop();
        ballLabel_->hide();
    } else {
        // Starts bright right away; the blink timer then alternates bright and dimmed every half
        // second.
        ballLabel_->setPixmap(lampIcon(lamp).pixmap(14, 14));
        ballLabel_->show();
        ballTimer_.start();
    }
}

void StatusBar::ballTick()
{
    // The connection indicator: blinking while a session is up.
    ballPhase_ = (ballPhase_ + 1) % 2;
    // Phase alternates 0, 1, 0, … so the ball is bright on odd ticks; the phase is not reset when
    // the lamp changes.
    ballLabel_->setPixmap(lampIcon(lamp_, ballPhase_ != 0).pixmap(14, 14));
}

void StatusBar::setPanelFacts(const QString& versions, const QString& boardId, const QString& modem, const QString& language)
{
    versionsLabel_->setText(versions);
    boardLabel_->setText(boardId);
    modemLabel_->setText(modem);
    languageLabel_->setText(language);
    // New texts change the labels' widths, so the room is worked out again.
    fitFields();
}

void StatusBar::setServiceShown(bool shown) { serviceLabel_->setVisible(shown); }

void StatusBar::setUsbMark(bool shown, const QString& toolTip)
{
    // When hiding, the old tooltip is kept.
    if (shown)
        usbLabel_->setToolTip(toolTip);
    usbLabel_->setVisible(shown);
}

void StatusBar::setLanMark(const QString& address, const QString& answer)
{
    lanLabel_->setText(QStringLiteral("LAN: ") + address);
    lanLabel_->setToolTip(answer);
    lanLabel_->show();
}

// Only the service mark's text is set here; the other labels carry panel data set by their
// callers.
void StatusBar::retranslate() { serviceLabel_->setText(ui("IDS_544")); }

bool StatusBar::eventFilter(QObject* watched, QEvent* event)
{
    // The room left for the panel's facts changes with the bar's width and
    // with the marks that come and go beside them.
    const QEvent::Type t = event->type();
    // Self: a new width or a relayout; a watched mark: it appeared or disappeared.
    if (watched == this ? (t == QEvent::Resize || t == QEvent::LayoutRequest)
                        : (t == QEvent::ShowToParent || t == QEvent::HideToParent))
        fitFields();
    return QStatusBar::eventFilter(watched, event);
}

void StatusBar::fitFields()
{
    // The panel's facts that do not fit beside the message are left out,
    // the least important first; the bar's tooltip still names them.
    // QStatusBar puts 6 pixels between its items and 2 before the first; 2 more
    // each for safety.
    const int gap = 8;
    // Example: width 800, message minimum 160 → 800 − 160 − 4 = 636 pixels before the marks are
    // subtracted.
    int room = contentsRect().width() - messageLabel_->minimumWidth() - 4;
    if (isSizeGripEnabled())
        room -= style()->pixelMetric(QStyle::PM_SizeGripSize, nullptr, this) + gap;
    for (QWidget* w : std::initializer_list<QWidget*>{progress_, usbLabel_, lanLabel_, serviceLabel_, ballLabel_})
        if (!w->isHidden())
            room -= w->sizeHint().width() + gap;
    QStringList left;
    // Checked in this order, but a later, narrower fact can still fit after an earlier one was
    // left out.
    for (QLabel* l : {boardLabel_, versionsLabel_, languageLabel_, modemLabel_}) {
        const int need = l->sizeHint().width() + gap;
        const bool fits = need <= room;
        if (fits)
            room -= need;
        else
            left << l->text();
        // The label is touched only when its visibility changes; each change relays out the bar,
        // which comes back here through the filter and settles on the same result.
        if (l->isHidden() == fits)
            l->setVisible(fits);
    }
    // Empty when everything fits, which removes the tooltip.
    setToolTip(left.join(QLatin1Char('\n')));
}

} // namespace dm::app
