#include "serial/CommException.h"
#include "serial/TcpSerialPort.h"
#include "sim/TcpBridge.h"

#include "SimProgramRig.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// What the device received for read-all and write-all, without the clock
// frames, which carry the moment they were sent.
QStringList ReadAllWriteAllFrames(SimProgramRig& r, const QString& port) {
    // A failed connection returns a one-item list that cannot equal a real run, so the comparison
    // fails visibly.
    if (!r.Connect(QStringLiteral("1234"), port))
        return {QStringLiteral("not connected")};
    // Clearing here drops the identification frames, leaving only those the two page commands
    // send.
    r.sim.ClearLog();
    r.c->ReadAllPages();
    r.c->WriteAllPages();
    QStringList frames;
    for (const QString& f : r.sim.ReceivedFrames())
        if (!f.startsWith(QLatin1String("+AS\"")))
            frames << f;
    return frames;
}

} // namespace

TEST(TcpConnection, DeviceBehindANetworkSerialServerWorksAsOnItsLine) {
    SimProgramRig direct(SimProgramRig::Options(false));
    ASSERT_TRUE(direct.sim.Start());
    const QStringList overLine = ReadAllWriteAllFrames(direct, {});

    SimProgramRig served(SimProgramRig::Options(false));
    ASSERT_TRUE(served.sim.Start());
    TcpBridge server;
    QString error;
    ASSERT_TRUE(server.Start(served.sim.PortName(), 0, &error)) << error.toStdString();
    const QString name = QStringLiteral("tcp://127.0.0.1:%1").arg(server.Port());
    const QStringList overTcp = ReadAllWriteAllFrames(served, name);

    // More than 50 frames keeps the equality below from passing on two empty runs.
    EXPECT_GT(overLine.size(), 50);
    EXPECT_EQ(overTcp, overLine);
    EXPECT_EQ(served.window.StatusPanelText(TControllerHost::PortPanel), name);
    EXPECT_TRUE(served.dialogs.errors.isEmpty()) << served.dialogs.errors.join('|').toStdString();
}

TEST(TcpConnection, ServerThatCannotBeReachedOrNamedSaysSo) {
    QTcpServer closed;  // a port that was free a moment ago and is refused now
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const struct {
        QString name;
        QString message;
    } cases[] = {
        {QStringLiteral("tcp://127.0.0.1:%1").arg(port), QStringLiteral("Нет связи с 127.0.0.1:%1: ").arg(port)},
        {QStringLiteral("tcp://127.0.0.1"), QStringLiteral("tcp://ХОСТ:ПОРТ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TcpSerialPort p;
        try {
            p.Open(c.name, 19200);
            ADD_FAILURE() << "opened";
        } catch (const TSerialPortException& e) {
            EXPECT_TRUE(e.Message().contains(c.message)) << e.Message().toStdString();
        }
        EXPECT_FALSE(p.IsOpen());
    }
}

TEST(TcpConnection, ServerHangingUpEndsTheConnection) {
    SimProgramRig r(SimProgramRig::Options(false));
    ASSERT_TRUE(r.sim.Start());
    auto server = std::make_unique<TcpBridge>();
    ASSERT_TRUE(server->Start(r.sim.PortName(), 0));
    ASSERT_TRUE(r.Connect(QStringLiteral("1234"), QStringLiteral("tcp://127.0.0.1:%1").arg(server->Port())));
    // Destroying the bridge hangs up the socket; the next page read is what notices it.
    server.reset();
    r.c->ReadCurrentPage();
    EXPECT_EQ(r.c->DeviceController(), nullptr) << "a lost server is a link failure";
    EXPECT_TRUE(r.window.tbConnect->isEnabled());
}
