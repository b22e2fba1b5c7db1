# SPDX-License-Identifier: MIT
"""A one-node Slurm cluster of its own in a temporary folder: munged,
slurmctld and slurmd started here, each in the foreground as a child of the
test, on loopback ports of their own, and stopped at the end."""
import os
import shutil
import signal
import socket
import subprocess
import time


class CannotStart(Exception):
    """The machine cannot run a cluster; the message says why."""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, test, timeout, procs=()):
    """Polls test() until it holds; a daemon that exits ends the wait."""
    deadline = time.monotonic() + timeout
    while True:
        got = test()
        if got:
            return got
        for name, p in procs:
            if p.poll() is not None:
                raise CannotStart("%s exited with %d while waiting for %s" % (name, p.returncode, what))
        if time.monotonic() > deadline:
            raise CannotStart("timed out waiting for " + what)
        time.sleep(0.05)


class Cluster:
    NODE = "kadrune0"

    def __init__(self, base, cpus=2):
        self.base = base
        self.cpus = cpus
        self.procs = []
        self.env = dict(os.environ)

    def path(self, *parts):
        return os.path.join(self.base, *parts)

    def log_tail(self):
        out = []
        for name in ("munged.log", "slurmctld.log", "slurmd.log"):
            try:
                with open(self.path(name), errors="replace") as f:
                    out.append("== %s\n%s" % (name, "".join(f.readlines()[-30:])))
            except OSError:
                pass
        return "\n".join(out)

    def start(self):
        if os.geteuid() != 0:
            raise CannotStart("slurmd must run as root to start jobs")
        for prog in ("munged", "slurmctld", "slurmd"):
            if not shutil.which(prog):
                raise CannotStart(prog + " is not installed")
        os.chmod(self.base, 0o755)  # munged refuses a folder others may write
        for d in ("state", "spool", "munge"):
            os.mkdir(self.path(d), 0o700)
        key = self.path("munge", "munge.key")
        with open(key, "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(key, 0o400)
        # No site's plug-ins: an empty stack of our own.
        open(self.path("plugstack.conf"), "w").close()
        sock = self.path("munge", "munge.socket")
        self.env["SLURM_CONF"] = self.path("slurm.conf")
        with open(self.path("slurm.conf"), "w") as f:
            f.write(CONF.format(base=self.base, sock=sock, node=self.NODE, cpus=self.cpus,
                                ctld=free_port(), slurmd=free_port()))
        self.spawn("munged", ["munged", "-F", "--force", "--socket=" + sock, "--key-file=" + key,
                              "--pid-file=" + self.path("munge", "munged.pid"),
                              "--log-file=" + self.path("munged.log"),
                              "--seed-file=" + self.path("munge", "seed")])
        wait_for("munged's socket", lambda: os.path.exists(sock), 30, self.procs)
        self.spawn("slurmctld", ["slurmctld", "-D", "-i", "-f", self.env["SLURM_CONF"]])
        wait_for("slurmctld", lambda: self.run(["scontrol", "ping"], check=False).returncode == 0,
                 60, self.procs)
        self.spawn("slurmd", ["slurmd", "-D", "-N", self.NODE, "-f", self.env["SLURM_CONF"]])
        wait_for("the node to be idle", self.idle, 90, self.procs)

    def spawn(self, name, args):
        log = open(self.path(name + ".out"), "wb")
        p = subprocess.Popen(args, env=self.env, stdout=log, stderr=subprocess.STDOUT,
                             start_new_session=True)
        log.close()
        self.procs.append((name, p))

    def idle(self):
        p = self.run(["sinfo", "-h", "-n", self.NODE, "-o", "%T"], check=False)
        return p.returncode == 0 and p.stdout.strip() == "idle"

    def run(self, args, check=True, cwd=None, env=None):
        p = subprocess.run(args, env=env or self.env, cwd=cwd, capture_output=True, text=True)
        if check and p.returncode != 0:
            raise AssertionError("%s exited %d\n%s%s" % (" ".join(args), p.returncode, p.stdout, p.stderr))
        return p

    def job_fields(self, job):
        """scontrol's fields of one job (or array task) as a dict."""
        p = self.run(["scontrol", "-o", "show", "job", str(job)], check=False)
        if p.returncode != 0:
            return {}
        fields = {}
        for word in p.stdout.split():
            k, _, v = word.partition("=")
            fields.setdefault(k, v)
        return fields

    def stop(self):
        # slurmd first, so that no job is left; then the controller, then munge.
        for name, p in reversed(self.procs):
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGTERM)
                try:
                    p.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait()
        self.procs = []


CONF = """\
ClusterName=kadrune-test
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort={ctld}
SlurmdPort={slurmd}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket={sock}
StateSaveLocation={base}/state
SlurmdSpoolDir={base}/spool
SlurmctldPidFile={base}/slurmctld.pid
SlurmdPidFile={base}/slurmd.pid
SlurmctldLogFile={base}/slurmctld.log
SlurmdLogFile={base}/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MinJobAge=3600
KillWait=5
PlugStackConfig={base}/plugstack.conf
NodeName={node} NodeAddr=127.0.0.1 NodeHostname=localhost CPUs={cpus} State=UNKNOWN
PartitionName=test Nodes={node} Default=YES MaxTime=INFINITE State=UP
"""
