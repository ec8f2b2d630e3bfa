package org.kesto.maven;

import java.io.File;
import java.util.ArrayList;
import java.util.List;

import org.apache.maven.plugin.MojoExecutionException;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugins.annotations.LifecyclePhase;
import org.apache.maven.plugins.annotations.Mojo;
import org.apache.maven.plugins.annotations.Parameter;

/** Runs kesto-check on the application: the exe with its settings file, or a folder of them. */
@Mojo(name = "check", defaultPhase = LifecyclePhase.PACKAGE, threadSafe = true)
public class CheckMojo extends KestoMojo {
    /** What to check: the exe (beside its settings file), the settings file, or the application folder. */
    @Parameter(property = "kesto.outputFile", defaultValue = "${project.build.directory}/${project.build.finalName}.exe")
    File target;

    /**
     * The Upgrade Code under which the exe's embedded block is deciphered and checked too: by default the one the
     * settings file beside the exe names.
     */
    @Parameter
    String upgradeCode;

    /** What fails the build: error (the default), warning, or never. */
    @Parameter(property = "kesto.check.failOn", defaultValue = "error")
    String failOn;

    @Parameter(property = "kesto.check.skip", defaultValue = "false")
    boolean skip;

    @Override
    boolean skipped() {
        return skip;
    }

    @Override
    void run() throws MojoExecutionException, MojoFailureException {
        int failAt = failingExitCode(failOn);
        int status = runTool("kesto-check", checkArguments());
        // kesto-check: 0 nothing to report, 1 warnings, 2 errors, 3 nothing checked.
        if (status == 3)
            throw new MojoFailureException("kesto-check found nothing to check at " + target
                    + (target.getName().endsWith(".exe") ? " (it checks an exe with the settings file beside it, "
                            + SettingsFile.beside(target).getName() + ": give one with the exe goal's settingsFile)" : ""));
        if (status < 0 || status > 3) throw new MojoFailureException("kesto-check failed (exit code " + status + ")");
        if (status >= failAt) throw new MojoFailureException("kesto-check reports " + (status == 1 ? "warnings" : "errors"));
        if (status == 1 || status == 2) getLog().warn("kesto-check reports " + (status == 1 ? "warnings" : "errors"));
    }

    List<String> checkArguments() throws MojoExecutionException {
        List<String> a = new ArrayList<>();
        String code = upgradeCode;
        File ini = SettingsFile.beside(target);
        if (code == null && target.getName().endsWith(".exe") && ini.isFile()) code = SettingsFile.upgradeCode(ini);
        if (code != null) {
            a.add("--upgrade-code");
            a.add(code);
        }
        a.add(target.getPath());
        return a;
    }

    /** The lowest kesto-check exit code that fails the build under {@code failOn}. */
    static int failingExitCode(String failOn) throws MojoExecutionException {
        if ("error".equals(failOn)) return 2;
        if ("warning".equals(failOn)) return 1;
        if ("never".equals(failOn)) return 3;
        throw new MojoExecutionException("failOn \"" + failOn + "\" is none of error, warning, never");
    }
}
