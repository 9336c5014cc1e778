/*
 * Checks that the Q9 batch program, pointed at a pseudo-terminal its user may not open, exits with
 * kConnectFailed and prints the PortProblemText for NoAccess, naming the file's group and the user
 * together with the usermod command. ForbiddenPort opens the terminal and changes its owner and
 * mode, and records the identity the program must run as. The test then starts the program with a
 * private HOME and config directory, dropping to that identity in the child when the test runs as
 * root.
 */
#include "serial/PortProblem.h"
#include "q9/shell/BatchRun.h"
#include "sim/PseudoTerminal.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pseudo-terminal the program's user may not open, as a fresh desktop's
// /dev/ttyUSB0 (root:dialout 0660) is to a user outside dialout. Run as
// root, the program runs as nobody; otherwise the device file loses every
// permission bit.
struct ForbiddenPort {
    PseudoTerminal pty;
    // Default to the test's own effective ids; Make replaces them with nobody's when run as root.
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    QString user;
    QString group;

    bool Make() {
        if (!pty.Open())
            return false;
        const QByteArray path = QFile::encodeName(pty.SlaveName());
        // Root bypasses permission bits, so a forbidden port for root means handing the file to
        // root:dialout 0660 and running the program as nobody.
        if (::geteuid() == 0) {
            const struct passwd* nobody = ::getpwnam("nobody");
            const struct group* dialout = ::getgrnam("dialout");
            // A system without either account makes Make fail, and the test stops at its ASSERT.
            if (!nobody || !dialout)
                return false;
            uid = nobody->pw_uid;
            gid = nobody->pw_gid;
            user = QString::fromLocal8Bit(nobody->pw_name);
            if (::chown(path.constData(), 0, dialout->gr_gid) != 0 ||
                ::chmod(path.constData(), 0660) != 0)
                return false;
        } else {
            user = QString::fromLocal8Bit(::getpwuid(uid)->pw_name);
            // Mode 0 denies even the owner.
            if (::chmod(path.constData(), 0) != 0)
                return false;
        }
        struct stat st {};
        ::stat(path.constData(), &st);
        // The group reported is the file's group after the changes above: dialout as root,
        // otherwise whatever group the terminal already had.
        group = QString::fromLocal8Bit(::getgrgid(st.st_gid)->gr_name);
        return true;
    }
};

} // namespace

TEST(PortAccess, PortTheUserMayNotOpenSaysWhichGroupToJoin) {
    ForbiddenPort port;
    ASSERT_TRUE(port.Make());
    QTemporaryDir home;
    // Owner and others get full access so that the program, even running as nobody, can create its
    // config under this home.
    ASSERT_TRUE(QFile::setPermissions(
        home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    // Offscreen lets the program start without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("XDG_RUNTIME_DIR");
    p.setProcessEnvironment(env);
    const uid_t uid = port.uid;
    const gid_t gid = port.gid;
    // Runs in the child between fork and exec: supplementary groups are dropped first, then the
    // gid and then the uid, since once the uid is no longer root the gid can no longer change.
    // Exit 99 makes any failure show up as a wrong exit code; when not root, the modifier does
    // nothing.
    p.setChildProcessModifier([uid, gid] {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(99);
    });
    p.start(QStringLiteral(VELKOR_Q9_PROGRAM),
            {"--batch", "--port", port.pty.SlaveName(), "identify"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());

    EXPECT_EQ(p.exitCode(), batch::kConnectFailed) << err.toStdString();
    // The expected text is built by the same PortProblemText the program uses, from the same path,
    // group and user.
    const QString expected =
        PortProblemText({PortProblem::NoAccess, port.pty.SlaveName(), port.group, port.user, {}});
    EXPECT_TRUE(err.contains(expected)) << err.toStdString();
    EXPECT_TRUE(err.contains("sudo usermod -aG " + port.group + " " + port.user))
        << err.toStdString();
}
