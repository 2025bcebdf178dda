// What an end-to-end test needs from the desktop beyond keys and clicks, as a small
// program of its own on the test's display:
//   kv-e2e-desktop drag PATH...     a window "Drag source" from which the test drags the
//                                   paths (as file URLs, over XDND) onto another program;
//                                   it reports on stdout "drag started", "target accepts
//                                   ACTION" whenever the target under the pointer changes
//                                   its answer, and "dropped ACTION" when the drag ends;
//                                   it stays up until it is ended
//   kv-e2e-desktop clipboard        prints the clipboard's text
//   kv-e2e-desktop clear-clipboard  leaves the clipboard empty
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>

namespace {

const char* ActionName(Qt::DropAction action) {
    switch (action) {
    case Qt::CopyAction:
        return "copy";
    case Qt::MoveAction:
        return "move";
    case Qt::LinkAction:
        return "link";
    default:
        return "ignore";
    }
}

void Say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class DragSource : public QLabel {
public:
    explicit DragSource(QStringList paths) : paths_(std::move(paths)) {
        setWindowTitle(QStringLiteral("Drag source"));
        setText(QStringLiteral("Drag %1 item(s) from here").arg(paths_.size()));
        setAlignment(Qt::AlignCenter);
        resize(260, 160);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            pressedAt_ = event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || dragging_ ||
            (event->position().toPoint() - pressedAt_).manhattanLength() <
                QApplication::startDragDistance())
            return;
        dragging_ = true;
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : std::as_const(paths_))
            urls.append(QUrl::fromLocalFile(path));
        mime->setUrls(urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) {
            Say(QStringLiteral("target accepts ") + QString::fromLatin1(ActionName(action)));
        });
        Say(QStringLiteral("drag started"));
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        // The target reads the paths after the drop: stay up to hand them over (the test
        // ends the program).
        Say(QStringLiteral("dropped ") + QString::fromLatin1(ActionName(done)));
    }

private:
    QStringList paths_;
    QPoint pressedAt_;
    bool dragging_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (command == QStringLiteral("clipboard")) {
        std::fputs(qPrintable(QGuiApplication::clipboard()->text()), stdout);
        return 0;
    }
    if (command == QStringLiteral("clear-clipboard")) {
        // Owning it and then ending leaves nobody to ask: the clipboard reads empty.
        QGuiApplication::clipboard()->setText(QString());
        return 0;
    }
    if (command == QStringLiteral("drag") && args.size() > 1) {
        DragSource source(args.mid(1));
        source.show();
        return QApplication::exec();
    }
    std::fputs("usage: kv-e2e-desktop drag PATH... | clipboard | clear-clipboard\n", stderr);
    return 2;
}
