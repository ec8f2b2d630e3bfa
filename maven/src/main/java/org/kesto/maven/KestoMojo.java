package org.kesto.maven;

import java.io.File;
import java.util.ArrayList;
import java.util.List;

import org.apache.maven.plugin.AbstractMojo;
import org.apache.maven.plugin.MojoExecutionException;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugins.annotations.Parameter;

/** What the goals share: the folder the carried tools are written to, skipping, and running a tool. */
abstract class KestoMojo extends AbstractMojo {
    @Parameter(defaultValue = "${project.build.directory}/kesto", readonly = true)
    File workFolder;

    /** Whether the goal is skipped (each goal has a property of its own). */
    abstract boolean skipped();

    abstract void run() throws MojoExecutionException, MojoFailureException;

    @Override
    public final void execute() throws MojoExecutionException, MojoFailureException {
        if (skipped()) {
            getLog().info("skipped");
            return;
        }
        run();
    }

    /** Runs the carried tool {@code name} with {@code arguments}; answers its exit code. */
    int runTool(String name, List<String> arguments) throws MojoExecutionException {
        List<String> command = new ArrayList<>();
        command.add(Carried.tool(name, workFolder).getPath());
        command.addAll(arguments);
        return Tool.run(command, getLog());
    }
}
