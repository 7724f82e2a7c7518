#!/usr/bin/env bash
# Runs a zsim batch for real on Slurm: starts a one-node cluster on this machine (Debian's
# slurm-wlm and munge, everything under one scratch directory, no system file touched), submits
# a batch of SEEDS seeds as a job array of SHARDS shards, waits, merges the shards' JSON lines
# and stops the cluster. Not part of CI. Needs root (slurmd starts the jobs), a Release build
# and `apt-get install slurm-wlm munge`.
#
# Usage: scripts/slurm_batch.sh [seeds=1000] [shards=8] [cpus=4] [extra zsim options...]
set -euo pipefail
seeds=${1:-1000}
shards=${2:-8}
cpus=${3:-4}
shift $(( $# < 3 ? $# : 3 ))
extra="$*"
here=$(cd "$(dirname "$0")/.." && pwd)
zsim="$here/build/release/apps/zsim"
[ -x "$zsim" ] || { echo "slurm_batch: build first (cmake --build --preset release)" >&2; exit 2; }
for tool in slurmctld slurmd sbatch munged; do
  command -v "$tool" >/dev/null || { echo "slurm_batch: $tool is missing (apt-get install slurm-wlm munge)" >&2; exit 2; }
done

dir=$(mktemp -d "$here/build/release/slurm.XXXXXX")
chmod 755 "$dir"
node=$(hostname -s)
mkdir -p "$dir/state" "$dir/spool" "$dir/out"

stop() {
  for pidfile in "$dir/slurmd.pid" "$dir/slurmctld.pid" "$dir/munged.pid"; do
    [ -s "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
  done
  sleep 1
  echo "slurm_batch: cluster stopped; logs in $dir"
}
trap stop EXIT

# munge: a fresh key and its own socket.
dd if=/dev/urandom bs=1 count=1024 of="$dir/munge.key" 2>/dev/null
chmod 400 "$dir/munge.key"
munged --force --key-file="$dir/munge.key" --socket="$dir/munge.sock" \
  --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munged.seed"

cat > "$dir/slurm.conf" <<CONF
ClusterName=zsim
SlurmctldHost=$node
AuthType=auth/munge
AuthInfo=socket=$dir/munge.sock
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
SlurmctldPort=16817
SlurmdPort=16818
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
NodeName=$node CPUs=$cpus State=UNKNOWN
PartitionName=zsim Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$dir/slurm.conf"
slurmctld
slurmd
for _ in $(seq 1 30); do
  sinfo -h -o %T 2>/dev/null | grep -qE "idle|mix" && break
  sleep 1
done
sinfo

# The job array: each task plays the shard of its index (see docs/batch-scale-out.md).
cat > "$dir/shard.sbatch" <<JOB
#!/usr/bin/env bash
#SBATCH --job-name=zsim-batch
#SBATCH --array=0-$((shards - 1))
#SBATCH --cpus-per-task=1
#SBATCH --output=$dir/out/shard-%a.log
exec nice "$zsim" batch --seeds $seeds --shard \${SLURM_ARRAY_TASK_ID}/$shards --jobs 1 \\
  --json "$dir/out/shard-\${SLURM_ARRAY_TASK_ID}.json" $extra
JOB
start=$(date +%s)
echo "slurm_batch: submitting $seeds seeds as $shards shards"
sbatch --wait "$dir/shard.sbatch"
echo "slurm_batch: the array finished in $(( $(date +%s) - start )) s"
sacct_state=$(squeue -h | wc -l)
echo "slurm_batch: jobs still queued: $sacct_state"
ls "$dir"/out/shard-*.json | wc -l | xargs echo "slurm_batch: shard files:"
"$zsim" batch merge "$dir"/out/shard-*.json
