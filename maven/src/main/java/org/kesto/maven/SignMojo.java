package org.kesto.maven;

import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;

import org.apache.maven.plugin.MojoExecutionException;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugins.annotations.LifecyclePhase;
import org.apache.maven.plugins.annotations.Mojo;
import org.apache.maven.plugins.annotations.Parameter;

/**
 * Signs the exe through osslsigncode (which must be on the PATH) as kesto-brand --sign does, so that the jar the exe
 * carries stays readable after the signature.
 */
@Mojo(name = "sign", defaultPhase = LifecyclePhase.PACKAGE, threadSafe = true)
public class SignMojo extends KestoMojo {
    /** The exe to sign. */
    @Parameter(property = "kesto.outputFile", defaultValue = "${project.build.directory}/${project.build.finalName}.exe")
    File input;

    /** The signed exe; by default the input is replaced by it. */
    @Parameter(property = "kesto.sign.output")
    File output;

    /** The code-signing certificate with its key, as a PKCS#12 file (-pkcs12). */
    @Parameter(property = "kesto.sign.pkcs12")
    File pkcs12;

    /** Or the certificate chain (-certs) and the key (-key) as files. */
    @Parameter(property = "kesto.sign.certs")
    File certs;

    @Parameter(property = "kesto.sign.key")
    File key;

    /** A file holding the password of the PKCS#12 file or the key (-readpass). */
    @Parameter(property = "kesto.sign.passwordFile")
    File passwordFile;

    /** The time-stamp server of your certificate's issuer (-ts). */
    @Parameter(property = "kesto.sign.timestampUrl")
    String timestampUrl;

    /** The signed program's name (-n); by default the project's name. */
    @Parameter(defaultValue = "${project.name}")
    String name;

    /** The signed program's web address (-i). */
    @Parameter
    String url;

    /** Further options for osslsigncode sign, each as it is. */
    @Parameter
    List<String> signArguments;

    @Parameter(property = "kesto.sign.skip", defaultValue = "false")
    boolean skip;

    @Override
    boolean skipped() {
        return skip;
    }

    @Override
    void run() throws MojoExecutionException, MojoFailureException {
        if (pkcs12 == null && (certs == null || key == null))
            throw new MojoExecutionException("give the certificate: pkcs12, or certs and key");
        File signed = output != null ? output : new File(workFolder, "signed/" + input.getName());
        File parent = signed.getAbsoluteFile().getParentFile();
        if (!parent.isDirectory() && !parent.mkdirs()) throw new MojoExecutionException("cannot make " + parent);
        if (output == null && signed.exists() && !signed.delete())
            throw new MojoExecutionException("cannot remove " + signed);
        int status = runTool("kesto-brand", signArguments(signed));
        if (status != 0) throw new MojoFailureException("kesto-brand --sign failed (exit code " + status + ")");
        if (output == null) {
            try {
                Files.move(signed.toPath(), input.toPath(), StandardCopyOption.REPLACE_EXISTING);
            } catch (IOException e) {
                throw new MojoExecutionException("cannot replace " + input + " by its signed copy: " + e.getMessage(), e);
            }
            getLog().info("signed " + input);
        }
    }

    List<String> signArguments(File signed) {
        List<String> a = new ArrayList<>();
        a.add("--sign");
        a.add(input.getPath());
        a.add(signed.getPath());
        option(a, "-pkcs12", pkcs12);
        option(a, "-certs", certs);
        option(a, "-key", key);
        option(a, "-readpass", passwordFile);
        option(a, "-ts", timestampUrl);
        option(a, "-n", name);
        option(a, "-i", url);
        if (signArguments != null) a.addAll(signArguments);
        return a;
    }

    private static void option(List<String> a, String name, Object value) {
        if (value == null || value.toString().isEmpty()) return;
        a.add(name);
        a.add(value instanceof File ? ((File) value).getPath() : value.toString());
    }
}
