// The scripted road over the network, end to end: the real zeva-control binary against ser2net
// with its device missing and against small servers that misbehave. Every failure has its exit
// status and its own sentence on stderr, and a run stops at a line it cannot use.
#include "scripted_peer.h"
#include "ser2net_process.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace
{

const QString kMissing = QStringLiteral("/dev/zeva-test-no-such-device");

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
    qint64 ms = 0;
};

Run runProgram(const QStringList& args)
{
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/zeva-control"), args);
    Run r;
    if (!p.waitForFinished(20000)) return r;
    r.ms = clock.elapsed();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// A loopback port whose accept queue is full: a connection to it is never answered.
int deafListener(quint16* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), len);
    ::listen(fd, 0);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

} // namespace

class TestNetworkScript : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void exitStatusAndSentence_data();
    void exitStatusAndSentence();

  private:
    QTemporaryDir runtimeDir_;
};

void TestNetworkScript::initTestCase()
{
    // No running panel takes the script over.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir_.path()));
}

void TestNetworkScript::exitStatusAndSentence_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("address"); // %1: the server's port
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("sentence"); // on stderr; %1: the server's port
    QTest::addColumn<QString>("out");      // stdout starts so
    const QStringList two{"--send", "CR0", "--send", "CR1"};
    const QStringList one{"--send", "CR0"};
    // clang-format off
    QTest::newRow("refused") << "none" << "socket://127.0.0.1:%1" << two << 4
        << "127.0.0.1:%1 refused the connection" << "";
    QTest::newRow("unknown host") << "none" << "rfc2217://zeva-test.invalid:%1" << one << 4
        << "unknown host zeva-test.invalid" << "";
    QTest::newRow("never answers, reply time-out under the connect limit") << "deaf"
        << "socket://127.0.0.1:%1" << QStringList{"--send", "CR0", "--timeout", "200"} << 4
        << "no answer from 127.0.0.1:%1" << "";
    QTest::newRow("link-local address with a scope") << "none" << "socket://[fe80::1%lo]:%1"
        << one << 4 << "COM1 (socket://[fe80::1%lo]:%1): " << "";
    QTest::newRow("accepted then closed: the run stops") << "accept-and-close"
        << "socket://127.0.0.1:%1" << two << 4
        << "the line was lost (127.0.0.1:%1 closed the connection). The port has been closed.\n"
        << "CR0\t X X X X\n";
    QTest::newRow("RFC 2217 closed before the line is ready") << "accept-and-close"
        << "rfc2217://127.0.0.1:%1" << one << 4
        << "127.0.0.1:%1 closed the connection before the line was ready" << "";
    QTest::newRow("RFC 2217 speed set otherwise") << "wrong-speed" << "" << one << 4
        << "127.0.0.1:%1 set the speed to 9600 instead of 19200" << "";
    QTest::newRow("RFC 2217 sub-negotiation without end") << "endless" << "" << one << 4
        << "sub-negotiation longer than 4096 bytes" << "";
    QTest::newRow("characters without a CR stop at the monitor's bound") << "flood" << ""
        << QStringList{"--send", "CR0", "--timeout", "15000"} << 3 << "" << "CR0\t A A A";
    QTest::newRow("ser2net, device missing, raw: its text, then the loss") << "ser2net-raw" << ""
        << two << 4 << "closed the connection). The port has been closed."
        << "CR0\t D e v i c e   o p e n   f a i l u r e";
    QTest::newRow("ser2net, device missing, RFC 2217: nothing sent") << "ser2net-rfc2217" << ""
        << one << 4 << "closed the connection before the line was ready" << "";
    QTest::newRow("user and password") << "none" << "socket://admin:secret@127.0.0.1:%1" << one
        << 2 << "takes no user name or password" << "";
    QTest::newRow("trailing slash") << "none" << "socket://127.0.0.1:%1/" << one << 2
        << "ends with its port number; write socket://127.0.0.1:%1 without the '/'" << "";
    QTest::newRow("leading zero") << "none" << "socket://127.0.0.1:0%1" << one << 2
        << "the port '0%1' starts with 0" << "";
    // clang-format on
}

void TestNetworkScript::exitStatusAndSentence()
{
    QFETCH(QString, server);
    QFETCH(QString, address);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, sentence);
    QFETCH(QString, out);
    using K = ScriptedPeer::Kind;
    const std::map<QString, K> peers{{"accept-and-close", K::AcceptAndClose},
                                     {"wrong-speed", K::WrongSpeed},
                                     {"endless", K::EndlessSubnegotiation},
                                     {"flood", K::Flood}};
    std::unique_ptr<ScriptedPeer> peer;
    std::unique_ptr<Ser2netProcess> ser2net;
    int deaf = -1;
    std::vector<int> fillers;
    // Nothing listens there; four digits, so that a leading zero still makes five.
    quint16 port = 9;
    if (peers.count(server)) {
        peer = std::make_unique<ScriptedPeer>(peers.at(server));
        port = peer->port();
        if (address.isEmpty()) address = peer->address();
    } else if (server == QLatin1String("deaf")) {
        deaf = deafListener(&port);
        for (int i = 0; i < 4; ++i) { // fill its queue; these are never accepted
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in a{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}, {}};
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers.push_back(fd);
            QTest::qWait(20);
        }
    } else if (server.startsWith(QLatin1String("ser2net"))) {
        if (Ser2netProcess::program().isEmpty()) QSKIP("ser2net is not installed");
        ser2net = std::make_unique<Ser2netProcess>(kMissing);
        QVERIFY(ser2net->start());
        const bool raw = server.endsWith(QLatin1String("raw"));
        port = raw ? ser2net->rawPort() : ser2net->rfcPort();
        address = raw ? ser2net->rawAddress() : ser2net->rfc2217Address();
    }
    const auto withPort = [port](QString text) {
        return text.replace(QLatin1String("%1"), QString::number(port));
    };
    const Run r = runProgram(args + QStringList{"--com1", withPort(address)});
    for (int fd : fillers)
        ::close(fd);
    if (deaf >= 0) ::close(deaf);
    QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
    QVERIFY2(r.err.contains(withPort(sentence)), qPrintable(r.err));
    QVERIFY2(out.isEmpty() ? r.out.isEmpty() : r.out.startsWith(out), qPrintable(r.out.left(200)));
    // The password is never repeated, and Qt's own complaints do not reach the script.
    QVERIFY(!r.err.contains(QLatin1String("secret")));
    QVERIFY2(!r.err.contains(QLatin1String("QIODevice")), qPrintable(r.err));
    if (server == QLatin1String("flood")) {
        QCOMPARE(r.out.count(QLatin1Char('A')), 32767);
        QVERIFY2(r.ms < 5000, "the reply stops at the bound, not at the time-out");
    }
}

QTEST_GUILESS_MAIN(TestNetworkScript)
#include "tst_network_script.moc"
