// The scripted road over the network, end to end: the real zeva-control binary against ser2net
// with its device missing and against small servers that misbehave. Every failure has its exit
// status and its own sentence on stderr, and a run stops at a line it cannot use.
#include "scripted_peer.h"
#include "ser2net_process.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <memory>

class TestNetworkScript : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void exitStatusAndSentence_data();
    void exitStatusAndSentence();
};

void TestNetworkScript::exitStatusAndSentence_data()
{
    QTest::addColumn<int>("server"); // a ScriptedPeer::Kind, -1 none, -2 and -3 ser2net raw, RFC
    QTest::addColumn<QString>("address"); // %1: the server's port; empty: the server's own
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("sentence"); // on stderr; %1: the server's port
    QTest::addColumn<QString>("out");      // stdout starts so, or is so with its last line
    using K = ScriptedPeer::Kind;
    const QString raw = QStringLiteral("socket://127.0.0.1:%1");
    // clang-format off
    QTest::newRow("refused") << -1 << raw << 4 << "127.0.0.1:%1 refused the connection" << "";
    QTest::newRow("unknown host") << -1 << "rfc2217://zeva-test.invalid:%1" << 4
        << "unknown host zeva-test.invalid" << "";
    QTest::newRow("never answers, under the connect limit") << int(K::Deaf) << "" << 4
        << "no answer from 127.0.0.1:%1" << "";
    QTest::newRow("link-local with a scope") << -1 << "socket://[fe80::1%lo]:%1" << 4
        << "COM1 (socket://[fe80::1%lo]:%1): " << "";
    QTest::newRow("accepted then closed: the run stops") << int(K::AcceptAndClose) << "" << 4
        << "the line was lost (127.0.0.1:%1 closed the connection). The port has been closed.\n"
        << "CR0\t X X X X\n";
    QTest::newRow("RFC 2217 closed before ready") << int(K::AcceptAndClose)
        << "rfc2217://127.0.0.1:%1" << 4 << "closed the connection before the line was ready" << "";
    QTest::newRow("RFC 2217 settings not confirmed") << int(K::Silent) << "" << 4
        << "127.0.0.1:%1 did not confirm the line settings (RFC 2217)" << "";
    QTest::newRow("RFC 2217 speed set otherwise") << int(K::WrongSpeed) << "" << 4
        << "127.0.0.1:%1 set the speed to 9600 instead of 19200" << "";
    QTest::newRow("RFC 2217 sub-negotiation without end") << int(K::EndlessSubnegotiation) << ""
        << 4 << "sub-negotiation longer than 4096 bytes" << "";
    QTest::newRow("no CR: the reply ends at the bound") << int(K::Flood) << "" << 3 << ""
        << "CR0\t A A A";
    QTest::newRow("ser2net, device missing, raw: its text, then the loss") << -2 << "" << 4
        << "closed the connection). The port has been closed." << "CR0\t D e v i c e   o p e n";
    QTest::newRow("ser2net, device missing, RFC 2217: nothing sent") << -3 << "" << 4
        << "closed the connection before the line was ready" << "";
    QTest::newRow("user and password") << -1 << "socket://admin:secret@127.0.0.1:%1" << 2
        << "takes no user name or password" << "";
    QTest::newRow("trailing slash") << -1 << raw + "/" << 2
        << "ends with its port number; write socket://127.0.0.1:%1 without the '/'" << "";
    QTest::newRow("leading zero") << -1 << "socket://127.0.0.1:0%1" << 2
        << "the port '0%1' starts with 0" << "";
    // clang-format on
}

void TestNetworkScript::exitStatusAndSentence()
{
    QFETCH(int, server);
    QFETCH(QString, address);
    QFETCH(int, exitCode);
    QFETCH(QString, sentence);
    QFETCH(QString, out);
    std::unique_ptr<ScriptedPeer> peer;
    std::unique_ptr<Ser2netProcess> ser2net;
    quint16 port = 9; // nothing listens there; with a leading zero still a valid length
    if (server >= 0)
        port = (peer = std::make_unique<ScriptedPeer>(ScriptedPeer::Kind(server)))->port();
    if (peer && address.isEmpty()) address = peer->address();
    if (server <= -2) {
        if (Ser2netProcess::program().isEmpty()) QSKIP("ser2net is not installed");
        ser2net = std::make_unique<Ser2netProcess>(QStringLiteral("/dev/zeva-test-no-such-device"));
        QVERIFY(ser2net->start());
        port = server == -2 ? ser2net->rawPort() : ser2net->rfcPort();
        address = server == -2 ? ser2net->rawAddress() : ser2net->rfc2217Address();
    }
    const auto withPort = [port](QString text) {
        return text.replace(QLatin1String("%1"), QString::number(port));
    };
    const bool flood = server == int(ScriptedPeer::Kind::Flood);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/nonexistent")); // no panel
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/zeva-control"),
            {"--send", "CR0", "--send", "CR1", "--timeout", flood ? "15000" : "200", "--com1",
             withPort(address)});
    QVERIFY(p.waitForFinished(20000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    QVERIFY2(p.exitCode() == exitCode, qPrintable(err));
    QVERIFY2(err.contains(withPort(sentence)), qPrintable(err));
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out),
             qPrintable(stdOut.left(99)));
    // The password is never repeated, and Qt's own complaints do not reach the script.
    QVERIFY(!err.contains(QLatin1String("secret")) && !err.contains(QLatin1String("QIODevice")));
    if (flood) {
        QCOMPARE(stdOut.count(QLatin1Char('A')), 32767 * 2); // both replies, each at the bound
        QVERIFY2(clock.elapsed() < 5000, "the reply ends at the bound, not at the time-out");
    }
}

QTEST_GUILESS_MAIN(TestNetworkScript)
#include "tst_network_script.moc"
