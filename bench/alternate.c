// SPDX-License-Identifier: MIT
/* Times two commands side by side: runs them alternately, each with standard output on
   /dev/null, and prints the median wall time and the median CPU time (user + system of every
   process of the command) of each, and the ratios of the first to the second.

     alternate RUNS COMMAND -- COMMAND

   A COMMAND is a program and its arguments, optionally preceded by "<FILE" (standard input
   from FILE) or "|FILE" (standard input a pipe that `cat FILE` writes into; its process counts
   as part of the command). Without either, standard input is /dev/null. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

struct Command {
  const char* name;
  char** argv;
  const char* input; /* NULL: /dev/null */
  int piped;
  double* wall;
  double* cpu;
};

static double Seconds(const struct timespec* t) { return t->tv_sec + t->tv_nsec * 1e-9; }

static double CpuOf(const struct rusage* usage) {
  return usage->ru_utime.tv_sec + usage->ru_utime.tv_usec * 1e-6 + usage->ru_stime.tv_sec +
         usage->ru_stime.tv_usec * 1e-6;
}

static pid_t Spawn(char** argv, int in, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, NULL, argv, environ) != 0) {
    perror(argv[0]);
    exit(2);
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

/* One run of the command: returns its wall time and adds its processes' CPU time to *cpu. */
static double RunOnce(const struct Command* c, int devnull, double* cpu) {
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pids[2];
  int count = 0;
  int in = devnull;
  int fds[2] = {-1, -1};
  if (c->input && c->piped) {
    if (pipe2(fds, O_CLOEXEC) != 0) exit(2);
    char* cat[] = {"cat", (char*)c->input, NULL};
    pids[count++] = Spawn(cat, devnull, fds[1]);
    close(fds[1]);
    in = fds[0];
  } else if (c->input) {
    in = open(c->input, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      perror(c->input);
      exit(2);
    }
  }
  pids[count++] = Spawn(c->argv, in, devnull);
  if (in != devnull) close(in);
  *cpu = 0;
  for (int i = 0; i < count; ++i) {
    int status;
    struct rusage usage;
    wait4(pids[i], &status, 0, &usage);
    *cpu += CpuOf(&usage);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  return Seconds(&end) - Seconds(&start);
}

static int Compare(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double Median(double* values, int n) {
  qsort(values, n, sizeof *values, Compare);
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

static void Parse(struct Command* c, char** argv) {
  c->input = NULL;
  c->piped = 0;
  if (argv[0][0] == '<' || argv[0][0] == '|') {
    c->piped = argv[0][0] == '|';
    c->input = argv[0] + 1;
    ++argv;
  }
  c->argv = argv;
  c->name = argv[0];
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: %s RUNS COMMAND -- COMMAND\n", argv[0]);
    return 2;
  }
  int runs = atoi(argv[1]);
  int split = 0;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--") == 0) split = i;
  }
  if (runs < 1 || split == 0 || split == 2 || split == argc - 1) return 2;
  argv[split] = NULL;
  struct Command commands[2];
  Parse(&commands[0], argv + 2);
  Parse(&commands[1], argv + split + 1);
  int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int k = 0; k < 2; ++k) {
    commands[k].wall = calloc(runs, sizeof(double));
    commands[k].cpu = calloc(runs, sizeof(double));
  }
  for (int warmup = 0; warmup < 5; ++warmup) {
    double cpu;
    for (int k = 0; k < 2; ++k) RunOnce(&commands[k], devnull, &cpu);
  }
  for (int i = 0; i < runs; ++i) {
    for (int k = 0; k < 2; ++k)
      commands[k].wall[i] = RunOnce(&commands[k], devnull, &commands[k].cpu[i]);
  }
  double wall[2], cpu[2];
  for (int k = 0; k < 2; ++k) {
    wall[k] = Median(commands[k].wall, runs);
    cpu[k] = Median(commands[k].cpu, runs);
    printf("%-40s wall %10.3f ms   cpu %10.3f ms\n", commands[k].name, wall[k] * 1e3,
           cpu[k] * 1e3);
  }
  printf("ratio wall %.3f   cpu %.3f\n", wall[0] / wall[1], cpu[0] / cpu[1]);
  return 0;
}
